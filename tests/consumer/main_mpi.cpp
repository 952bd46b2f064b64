/*
 * Sends one member to another MPI process and back: rank 1 serves evaluations, while rank 0
 * requests one and checks the answer.
 */
#include <ea/genetic.hpp>
#include <ea/mpi.hpp>
#include <ea/serialization.hpp>

#include <iostream>

// One remote evaluation of (x - 0.25)^2 on rank 1; rank 0 prints it. Run with mpiexec -n 2.
int main(int argc, char** argv) {
    EA::mpi::session mpi(argc, argv);
    EA::Genetic<double, double> ga;
    ga.write_member = [](std::ostream& o, const double& x, const double& c) {
        EA::serial::write(o, x);
        EA::serial::write(o, c);
    };
    // Must read in the order written above; both values are doubles, so a swap would go unnoticed.
    ga.read_member = [](std::istream& i, double& x, double& c) {
        EA::serial::read(i, x);
        EA::serial::read(i, c);
    };
    if (mpi.rank() != 0) {
        EA::mpi::serve(ga, [](const double& x, double& c) {
            c = (x - 0.25) * (x - 0.25);
            return true;
        });
        return 0;
    }
    EA::mpi::remote_evaluation pool(ga);
    double cost = 0.0;
    pool.evaluate(0.75, cost);
    std::cout << "remote cost " << cost << "\n";
    // Exact comparison works because 0.75, 0.25 and 0.5 squared are all exact in binary.
    return cost == 0.25 ? 0 : 1;
}

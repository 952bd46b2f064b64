#ifndef EA_GENETIC_HPP
#define EA_GENETIC_HPP

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "chronometer.hpp"
#include "matrix.hpp"
#include "random.hpp"
#include "records.hpp"

namespace EA {

template <typename GeneType, typename MiddleCostType>
class Genetic {
public:
    using thisChromosomeType = ChromosomeType<GeneType, MiddleCostType>;
    using thisGenerationType = GenerationType<GeneType, MiddleCostType>;
    using thisGenSOAbs = GenerationType_SO_abstract<GeneType, MiddleCostType>;
    using Random01 = std::function<double(void)>;

private:
    std::mt19937_64 rng;
    std::uniform_real_distribution<double> unif_dist{0.0, 1.0};
    int average_stall_count = 0;
    int best_stall_count = 0;
    std::vector<double> ideal_objectives;
    Matrix extreme_objectives;
    std::vector<double> scalarized_objectives_min;
    Matrix reference_vectors;
    unsigned int N_robj = 0;

public:
    GA_MODE problem_mode = GA_MODE::SOGA;
    unsigned int population = 50;
    double crossover_fraction = 0.7;
    double mutation_rate = 0.1;
    bool verbose = false;
    int generation_step = -1;
    int elite_count = 5;
    int generation_max = 100;
    double tol_stall_average = 0.0001;
    int average_stall_max = 10;
    double tol_stall_best = 0.000001;
    int best_stall_max = 10;
    unsigned int reference_vector_divisions = 0;
    bool enable_reference_vectors = true;
    bool multi_threading = true;
    bool dynamic_threading = true;
    int N_threads = static_cast<int>(std::thread::hardware_concurrency());
    // Atomic so that a callback on a worker thread, or another thread, may ask for a stop;
    // it still reads and assigns like a bool.
    std::atomic<bool> user_request_stop{false};
    long idle_delay_us = 1000;
    bool use_quick_sort = true;
    std::vector<GeneType> user_initial_solutions;

    std::function<void(thisGenerationType&)> calculate_IGA_total_fitness;
    std::function<double(const thisChromosomeType&)> calculate_SO_total_fitness;
    std::function<std::vector<double>(thisChromosomeType&)> calculate_MO_objectives;
    std::function<std::vector<double>(const std::vector<double>&)> distribution_objective_reductions;
    std::function<void(GeneType&, const Random01&)> init_genes;
    std::function<bool(const GeneType&, MiddleCostType&)> eval_solution;
    std::function<bool(const GeneType&, MiddleCostType&, const thisGenerationType&)> eval_solution_IGA;
    std::function<GeneType(const GeneType&, const Random01&, double)> mutate;
    std::function<GeneType(const GeneType&, const GeneType&, const Random01&)> crossover;
    std::function<void(int, const thisGenerationType&, const GeneType&)> SO_report_generation;
    std::function<void(int, const thisGenerationType&, const std::vector<unsigned int>&)> MO_report_generation;
    std::function<void(void)> custom_refresh;
    std::function<double(int, const Random01&)> get_shrink_scale = default_shrink_scale;

    std::vector<thisGenSOAbs> generations_so_abs;
    thisGenerationType last_generation;

    Genetic() {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        seed_from_64_bits(rng, static_cast<std::uint64_t>(
                                   std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()));
        if (N_threads == 0) N_threads = 8;
    }

    // Seeds the engine as the constructor does, from `seed` instead of the clock. A run is
    // then repeatable when its candidates are made on one thread (multi_threading off, or
    // N_threads 1): with worker threads the order of their draws depends on timing.
    void reseed(std::uint64_t seed) {
        std::lock_guard<std::mutex> lock(mtx_rand);
        seed_from_64_bits(rng, seed);
    }

    std::string stop_reason_to_string(StopReason stop) {
        switch (stop) {
            case StopReason::MaxGenerations: return "Maximum generation reached";
            case StopReason::StallAverage: return "Average stalled";
            case StopReason::StallBest: return "Best stalled";
            case StopReason::UserRequest: return "User request";
            default: return "Unknown reason";
        }
    }

    static double default_shrink_scale(int n_generation, const Random01& rnd01) {
        double scale = (n_generation <= 5) ? 1.0 : 1.0 / std::sqrt(n_generation - 4.0);
        if (rnd01() < 0.4)
            scale *= scale;
        else if (rnd01() < 0.1)
            scale = 1.0;
        return scale;
    }

protected:
    double random01() { return locked_uniform01(rng, unif_dist); }

    bool is_single_objective() {
        switch (problem_mode) {
            case GA_MODE::SOGA:
            case GA_MODE::IGA: return true;
            case GA_MODE::NSGA_III: return false;
        }
        throw std::runtime_error("Code should not reach here!");
    }

    bool is_interactive() {
        switch (problem_mode) {
            case GA_MODE::IGA: return true;
            case GA_MODE::SOGA:
            case GA_MODE::NSGA_III: return false;
        }
        throw std::runtime_error("Code should not reach here!");
    }

    void check_settings() {
        if (is_interactive()) {
            require(bool(calculate_IGA_total_fitness), "calculate_IGA_total_fitness is null in interactive mode!");
            require(!calculate_SO_total_fitness, "calculate_SO_total_fitness is not null in interactive mode!");
            require(!calculate_MO_objectives, "calculate_MO_objectives is not null in interactive mode!");
            require(!distribution_objective_reductions,
                    "distribution_objective_reductions is not null in interactive mode!");
            require(!MO_report_generation, "MO_report_generation is not null in interactive mode!");
            require(bool(eval_solution_IGA), "eval_solution_IGA is null in interactive mode!");
            require(!eval_solution, "eval_solution is not null in interactive mode (use eval_solution_IGA instead)!");
        } else {
            require(!calculate_IGA_total_fitness, "calculate_IGA_total_fitness is not null in non-interactive mode!");
            require(!eval_solution_IGA, "eval_solution_IGA is not null in non-interactive mode!");
            require(bool(eval_solution), "eval_solution is null!");
            if (is_single_objective()) {
                require(bool(calculate_SO_total_fitness), "calculate_SO_total_fitness is null in single objective mode!");
                require(!calculate_MO_objectives, "calculate_MO_objectives is not null in single objective mode!");
                require(!distribution_objective_reductions,
                        "distribution_objective_reductions is not null in single objective mode!");
                require(!MO_report_generation, "MO_report_generation is not null in single objective mode!");
            } else {
                require(!calculate_SO_total_fitness, "calculate_SO_total_fitness is no null in multi-objective mode!");
                require(bool(calculate_MO_objectives), "calculate_MO_objectives is null in multi-objective mode!");
                require(bool(MO_report_generation), "MO_report_generation is null in multi-objective mode!");
            }
        }
        require(bool(init_genes), "init_genes is not adjusted.");
        require(bool(mutate), "mutate is not adjusted.");
        require(bool(crossover), "crossover is not adjusted.");
        require(N_threads >= 1, "Number of threads is below 1.");
        require(population != 0, "population is below 1.");
        if (is_single_objective()) {
            require(bool(SO_report_generation),
                    "SO_report_generation is not adjusted while problem mode is single-objective");
            require(!MO_report_generation, "MO_report_generation is adjusted while problem mode is single-objective");
        } else {
            require(!SO_report_generation, "SO_report_generation is adjusted while problem mode is multi-objective");
            require(bool(MO_report_generation),
                    "MO_report_generation is not adjusted while problem mode is multi-objective");
        }
    }

private:
    static void require(bool rule_holds, const char* message) {
        if (!rule_holds) throw std::runtime_error(message);
    }
};

}  // namespace EA

#endif

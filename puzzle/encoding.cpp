#include "encoding.hpp"

namespace {

// The child whose gene in the group starting at `skupina` holds `kod`, or -1 when no child
// does (possible only for a candidate whose group is not a permutation).
int dite_s_kodem(const Reseni& p, int skupina, int kod) {
    for (int i = 0; i < 5; ++i)
        if (p[skupina + i] == kod) return i;
    return -1;
}

}  // namespace

bool ohodnot_reseni(const Reseni& p, Predpocit_fitness& c) {
    int pravidel = 0;
    if (p[0] == 1) ++pravidel;
    if (p[1] != 0) ++pravidel;
    if (p[12] == 4) ++pravidel;
    if (p[7] != 0) ++pravidel;
    if (p[8] != 2) ++pravidel;
    if (p[9] == 3) ++pravidel;
    if (p[11] == 0) ++pravidel;
    if (p[1] == 3) ++pravidel;
    if (p[6] == 4) ++pravidel;
    if (p[14] == 1) ++pravidel;
    if (p[4] == 4) ++pravidel;

    const int zvonkova_draha = dite_s_kodem(p, atrakce, 1);
    if (zvonkova_draha >= 0 && p[vek + zvonkova_draha] == 2) ++pravidel;

    const int trinactilety = dite_s_kodem(p, vek, 3);
    if (trinactilety >= 0 && p[trinactilety] != 1) ++pravidel;

    const int strasidelny_zamek = dite_s_kodem(p, atrakce, 2);
    if (strasidelny_zamek >= 0 && p[strasidelny_zamek] == 2) ++pravidel;

    c.pocet_neuspesnych_pravidel = 14 - pravidel;
    return true;
}

double finalni_fitness(const GA::thisChromosomeType& X) {
    return static_cast<double>(X.middle_costs.pocet_neuspesnych_pravidel);
}

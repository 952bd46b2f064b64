#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "encoding.hpp"

namespace {

const Reseni reseni = {1, 3, 2, 0, 4, 1, 4, 2, 0, 3, 2, 0, 4, 3, 1};

int cena(const Reseni& p) {
    Predpocit_fitness c;
    EXPECT_TRUE(ohodnot_reseni(p, c));
    return c.pocet_neuspesnych_pravidel;
}

std::vector<std::array<int, 5>> vsechny_permutace() {
    std::vector<std::array<int, 5>> permutace;
    std::array<int, 5> p = {0, 1, 2, 3, 4};
    do permutace.push_back(p);
    while (std::next_permutation(p.begin(), p.end()));
    return permutace;
}

// Every clue shapes this histogram: a clue tested at a wrong position or with a wrong code
// moves candidates between costs.
TEST(OhodnotReseni, CostHistogramOverAllValidCandidates) {
    const std::map<int, long> ocekavano = {
        {0, 1},        {1, 13},       {2, 136},      {3, 1061},     {4, 6198},
        {5, 26890},    {6, 87073},    {7, 209746},   {8, 368485},   {9, 452673},
        {10, 358746},  {11, 166809},  {12, 43796},   {13, 6040},    {14, 333},
    };
    const auto permutace = vsechny_permutace();
    ASSERT_EQ(permutace.size(), 120u);

    std::map<int, long> histogram;
    long odmitnuto = 0;
    Reseni p(15);
    Predpocit_fitness c;
    for (const auto& jidla : permutace)
        for (const auto& atrakce_kody : permutace)
            for (const auto& veky : permutace) {
                std::copy(jidla.begin(), jidla.end(), p.begin());
                std::copy(atrakce_kody.begin(), atrakce_kody.end(), p.begin() + atrakce);
                std::copy(veky.begin(), veky.end(), p.begin() + vek);
                if (!ohodnot_reseni(p, c)) ++odmitnuto;
                ++histogram[c.pocet_neuspesnych_pravidel];
            }
    EXPECT_EQ(histogram, ocekavano);
    EXPECT_EQ(odmitnuto, 0);
}

struct Pripad {
    const char* nazev;
    Reseni geny;
    int cena;
};

TEST(OhodnotReseni, SingleCandidates) {
    const Pripad pripady[] = {
        {"the solution", reseni, 0},
        // Clue 1, and clue 13 because the child aged 13 now has "Zmrzlina".
        {"foods of Ron and Len exchanged", {0, 3, 2, 1, 4, 1, 4, 2, 0, 3, 2, 0, 4, 3, 1}, 2},
        {"every group in code order", {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4}, 8},
        // Joe's "Zvykacka" breaks clue 2 as well as clue 8.
        {"foods of Joe and Len exchanged", {1, 0, 2, 3, 4, 1, 4, 2, 0, 3, 2, 0, 4, 3, 1}, 2},
        // Joe's "Zmrzlina" breaks clue 8 only; Ron loses clue 1.
        {"foods of Ron and Joe exchanged", {3, 1, 2, 0, 4, 1, 4, 2, 0, 3, 2, 0, 4, 3, 1}, 2},
        // Ron, who rides "Zvonkova draha" and eats "Zmrzlina", is now 13: clues 12 and 13.
        {"ages of Ron and Len exchanged", {1, 3, 2, 0, 4, 1, 4, 2, 0, 3, 3, 0, 4, 2, 1}, 2},
    };
    for (const auto& pripad : pripady) EXPECT_EQ(cena(pripad.geny), pripad.cena) << pripad.nazev;
}

TEST(OhodnotReseni, OverwritesEarlierCount) {
    Predpocit_fitness c;
    c.pocet_neuspesnych_pravidel = 9;
    ohodnot_reseni(reseni, c);
    EXPECT_EQ(c.pocet_neuspesnych_pravidel, 0);
}

// The 15 genes sit in storage that holds `navnada` right behind them, so a scan that runs
// past the last child would find a value there that satisfies clue 12.
Reseni s_navnadou_za_koncem(const Reseni& geny, int navnada) {
    Reseni p(20, navnada);
    std::copy(geny.begin(), geny.end(), p.begin());
    p.resize(15);
    return p;
}

TEST(OhodnotReseni, MissingCodesBreakTheirClues) {
    const Pripad pripady[] = {
        // Only clues 5 and 7 hold; 12 to 14 find no child. Ron's attraction 0 would satisfy
        // clue 13 if a failed scan fell back to child 5's position.
        {"all genes 0", Reseni(15, 0), 12},
        // Clues 2, 3, 4, 5, 9 and 11 hold.
        {"all genes 4", Reseni(15, 4), 8},
        {"no \"Zvonkova draha\"", {1, 3, 2, 0, 4, 4, 4, 2, 0, 3, 2, 0, 4, 3, 1}, 1},
        {"nobody aged 13", {1, 3, 2, 0, 4, 1, 4, 2, 0, 3, 2, 0, 4, 1, 1}, 1},
        {"no \"Strasidelny zamek\"", {1, 3, 2, 0, 4, 1, 4, 4, 0, 3, 2, 0, 4, 3, 1}, 1},
    };
    for (const auto& pripad : pripady)
        EXPECT_EQ(cena(s_navnadou_za_koncem(pripad.geny, 2)), pripad.cena) << pripad.nazev;
}

TEST(FinalniFitness, IsTheBrokenClueCount) {
    GA::thisChromosomeType X;
    X.middle_costs.pocet_neuspesnych_pravidel = 14;
    X.total_cost = -1.0;
    EXPECT_EQ(finalni_fitness(X), 14.0);
    X.middle_costs.pocet_neuspesnych_pravidel = 0;
    EXPECT_EQ(finalni_fitness(X), 0.0);
}

}  // namespace

/*
 * Checks how candidates of 15 genes, three groups of five, are created, mutated and crossed over.
 * The random source is replaced by scripted draws, so a test can state the exact genes a given
 * draw must produce and how many draws are consumed. One test instead runs the real initialiser
 * repeatedly and checks only that each group is still a permutation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "operators.hpp"

namespace {

// The length is checked first so that the slices below stay inside the vector. Sorting a group and
// comparing it with 0 to 4 rejects duplicates as well as codes out of range.
bool skupiny_jsou_permutace(const Reseni& p) {
    if (p.size() != 15) return false;
    for (int zacatek : {0, atrakce, vek}) {
        std::vector<int> skupina(p.begin() + zacatek, p.begin() + zacatek + 5);
        std::sort(skupina.begin(), skupina.end());
        if (skupina != std::vector<int>{0, 1, 2, 3, 4}) return false;
    }
    return true;
}

// Hands out the listed values one per call and counts the calls; running out is an error.
template <typename T>
struct Scenar {
    std::vector<T> hodnoty;
    // Shared by copies, so the test still sees the count when the operator under test draws
    // through a copy, such as one held in a std::function.
    std::shared_ptr<std::size_t> tahu = std::make_shared<std::size_t>(0);

    T operator()() const {
        if (*tahu >= hodnoty.size()) throw std::logic_error("more draws than scripted");
        return hodnoty[(*tahu)++];
    }
};

const std::function<double(void)> nepouzivat = []() -> double {
    throw std::logic_error("rnd01 must not be drawn");
};

TEST(InicializujChromozom, LeavesFifteenGenesInPermutedGroups) {
    // One input too short and one too long, the latter filled with a code no group may hold, so
    // old genes left in place would show.
    const Reseni vstupy[] = {{}, Reseni(20, 7)};
    for (const auto& vstup : vstupy)
        for (int opakovani = 0; opakovani < 50; ++opakovani) {
            Reseni p = vstup;
            inicializuj_chromozom(p, nepouzivat);
            ASSERT_TRUE(skupiny_jsou_permutace(p)) << "from " << vstup.size() << " genes";
        }
}

TEST(InicializujChromozom, ShufflesEachGroupWithTheDrawsInOrder) {
    struct Pripad {
        const char* nazev;
        std::vector<int> tahy;
        Reseni ocekavano;
    };
    const Pripad pripady[] = {
        {"all draws 0", std::vector<int>(12, 0), {4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3}},
        // Food: every draw 0. Attractions: draw j keeps position j. Ages: 5 mod 4 and 5 mod 5
        // exchange positions 3 and 1, then 4 and 0.
        {"a different script per group",
         {0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5},
         {4, 0, 1, 2, 3, 0, 1, 2, 3, 4, 4, 3, 2, 1, 0}},
    };
    for (const auto& pripad : pripady) {
        Scenar<int> losuj{pripad.tahy};
        Reseni p(3, 9);
        inicializuj_chromozom_z(p, losuj);
        // With four zero draws a group goes 01234, 10234, 20134, 30124, 40123: positions 1 to 4
        // are each swapped with the drawn one.
        EXPECT_EQ(p, pripad.ocekavano) << pripad.nazev;
        EXPECT_EQ(*losuj.tahu, 12u) << pripad.nazev;
    }
}

const Reseni reseni = {1, 3, 2, 0, 4, 1, 4, 2, 0, 3, 2, 0, 4, 3, 1};

Reseni s_vymenou(Reseni p, int a, int b) {
    std::swap(p[a], p[b]);
    return p;
}

TEST(Mutace, ExchangesTwoGenesOfTheDrawnGroup) {
    struct Pripad {
        double prvni, druhy;
        Reseni ocekavano;
    };
    // The expected genes fit a first draw scaled by 15 and a second by 5 within that gene's group:
    // 0.4 gives position 6, 0.99 gives 5 + 4 = 9.
    const Pripad pripady[] = {
        {0.99, 0.0, s_vymenou(reseni, 14, 10)},  // ages of Don and Ron
        {0.25, 0.7, reseni},                      // position 3 with itself
        {0.4, 0.99, s_vymenou(reseni, 6, 9)},     // attractions of Joe and Don
        {0.0, 0.99, s_vymenou(reseni, 0, 4)},     // foods of Ron and Don
    };
    for (const auto& pripad : pripady)
        for (double shrink_scale : {0.0, 1.0, 123.5}) {
            Scenar<double> rnd01{{pripad.prvni, pripad.druhy}};
            const Reseni mutant = mutace(reseni, rnd01, shrink_scale);
            EXPECT_EQ(mutant, pripad.ocekavano) << pripad.prvni << ", " << pripad.druhy << ", " << shrink_scale;
            EXPECT_EQ(*rnd01.tahu, 2u);
        }
}

TEST(Krizeni, CutsOnAGroupBoundary) {
    const Reseni rodic1 = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
    // Differs from the first parent at every position, so a cut shifted by even one gene changes
    // the child.
    const Reseni rodic2 = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
    const Reseni rez5 = {0, 1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
    const Reseni rez10 = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 1, 2, 3, 4, 0};
    const struct {
        double tah;
        Reseni ocekavano;
    } pripady[] = {{0.0, rez5}, {0.3, rez5}, {0.5, rez10}, {0.7, rez10}};
    for (const auto& pripad : pripady) {
        Scenar<double> rnd01{{pripad.tah}};
        const Reseni potomek = krizeni(rodic1, rodic2, rnd01);
        EXPECT_EQ(potomek, pripad.ocekavano) << pripad.tah;
        EXPECT_TRUE(skupiny_jsou_permutace(potomek));
        EXPECT_EQ(*rnd01.tahu, 1u);
    }
}

}  // namespace

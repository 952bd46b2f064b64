/*
 * Runs the built puzzle executable as a child process and checks its exit status and the lines it
 * prints. The tests start it through spust_program, which collects the whole output before
 * anything is compared. The gene list of the last report line is parsed back and printed again
 * inside the test process by tisk_jedince, and the program's closing lines must equal that text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "capture.hpp"
#include "report.hpp"

namespace {

struct Beh {
    std::vector<std::string> radky;
    // The wait status from pclose, not the exit code, so WIFEXITED has to be checked before
    // WEXITSTATUS; it stays -1 when popen fails.
    int status = -1;
};

// Standard output of the program with the given arguments (standard error goes with it).
Beh spust_program(const std::string& argumenty = "") {
    Beh beh;
    const std::string prikaz = std::string(PUZZLE_EXECUTABLE) + (argumenty.empty() ? "" : " " + argumenty) + " 2>&1";
    FILE* vystup = popen(prikaz.c_str(), "r");
    if (vystup == nullptr) return beh;
    std::string text;
    char blok[4096];
    // The pipe is read to its end before pclose, because a child still writing to a closed pipe
    // would die of SIGPIPE and spoil the status.
    for (std::size_t precteno; (precteno = std::fread(blok, 1, sizeof blok, vystup)) > 0;) text.append(blok, precteno);
    beh.status = pclose(vystup);
    std::istringstream in(text);
    for (std::string radek; std::getline(in, radek);) beh.radky.push_back(radek);
    return beh;
}

// Turns "1,3,2" into {1, 3, 2}. std::stoi throws on an empty field, so the text should have
// matched the report pattern first.
Reseni geny_z_textu(const std::string& text) {
    Reseni geny;
    std::istringstream in(text);
    for (std::string cislo; std::getline(in, cislo, ',');) geny.push_back(std::stoi(cislo));
    return geny;
}

// One run of the whole program: 501 report lines, the run time, and the best candidate of
// the last generation in words, which is the one the last report line shows; with the
// engine's recommended setup the same.
class Program : public ::testing::TestWithParam<const char*> {};

TEST_P(Program, PrintsEveryGenerationThenTheBestCandidate) {
    const Beh beh = spust_program(GetParam());
    ASSERT_TRUE(WIFEXITED(beh.status));
    EXPECT_EQ(WEXITSTATUS(beh.status), 0);
    ASSERT_EQ(beh.radky.size(), 501u + 2u + 15u);

    const std::string cislo = R"(-?[0-9]+(?:\.[0-9]+)?(?:e[-+][0-9]+)?)";
    // Group 1 is the generation and group 3 the list of 15 genes; cislo has only non-capturing
    // groups, so using it does not shift these numbers.
    const std::regex hlaseni("Generace: ([0-9]+), nejlepsi fitness = (" + cislo + "), prum\\. fitness = " + cislo +
                             ", nejlepsi reseni  = \\(((-?[0-9]+,){14}-?[0-9]+)\\), cas = " + cislo);
    std::string posledni_geny;
    for (int generace = 0; generace <= 500; ++generace) {
        std::smatch casti;
        ASSERT_TRUE(std::regex_match(beh.radky[generace], casti, hlaseni)) << beh.radky[generace];
        EXPECT_EQ(std::stoi(casti[1]), generace);
        posledni_geny = casti[3];
    }

    EXPECT_TRUE(std::regex_match(beh.radky[501], std::regex("Doba behu GA: " + cislo + " sec\\.")))
        << beh.radky[501];
    EXPECT_EQ(beh.radky[502], "Nejlepsi reseni:");

    Reseni nejlepsi = geny_z_textu(posledni_geny);
    // Each block of five must hold every code from 0 to 4 once: {1,3,2,0,4} sorts to the expected
    // list, {1,1,2,0,4} does not.
    for (int zacatek : {0, atrakce, vek}) {
        std::vector<int> skupina(nejlepsi.begin() + zacatek, nejlepsi.begin() + zacatek + 5);
        std::sort(skupina.begin(), skupina.end());
        EXPECT_EQ(skupina, (std::vector<int>{0, 1, 2, 3, 4})) << posledni_geny;
    }
    ea_test::CoutCapture zachyceni;
    tisk_jedince(nejlepsi);
    const std::vector<std::string> ocekavane = zachyceni.lines();
    ASSERT_EQ(ocekavane.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(beh.radky[503 + i], ocekavane[i]);
        EXPECT_EQ(beh.radky[503 + i].rfind(std::string(preved_jmeno(i % 5)) + ": ", 0), 0u) << beh.radky[503 + i];
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, Program, ::testing::Values("", "--recommended"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '\0' ? "AsSpecified" : "Recommended");
                         });

TEST(ProgramArguments, AnUnknownOneEndsTheProgramWithItsUsage) {
    // The shell splits the second text into two arguments, so a valid option followed by an extra
    // word must be refused too.
    for (const char* argumenty : {"--fast", "--recommended navic"}) {
        SCOPED_TRACE(argumenty);
        const Beh beh = spust_program(argumenty);
        ASSERT_TRUE(WIFEXITED(beh.status));
        EXPECT_EQ(WEXITSTATUS(beh.status), 2);
        ASSERT_EQ(beh.radky.size(), 2u);
        EXPECT_EQ(beh.radky[0].rfind("Neznamy argument: ", 0), 0u) << beh.radky[0];
        EXPECT_EQ(beh.radky[1], "Pouziti: puzzle [--recommended]");
    }
}

}  // namespace

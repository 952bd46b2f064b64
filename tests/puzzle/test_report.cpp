/*
 * Pins the exact text and values that the report functions produce, calling them directly in the
 * test process. The conversions are checked from a table of codes, the chromosome text from a
 * table of gene lists. The printing tests replace the buffer of std::cout while the function runs;
 * text_s_kontrolou_splachnuti also compares the places of the flushes with the ends of the lines.
 */
#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "capture.hpp"
#include "report.hpp"

namespace {

// Three blocks of five codes, each block in the order Ron, Joe, Sam, Len, Don: index 1 holds 3 and
// prints "Joe: Hranolky", index 5 holds 1 and prints "Ron: Zvonkova draha", index 10 holds 2 and
// prints "Ron: 15".
const Reseni reseni = {1, 3, 2, 0, 4, 1, 4, 2, 0, 3, 2, 0, 4, 3, 1};

TEST(Prevody, CodesAndFallbacks) {
    const struct {
        int kod;
        std::string jmeno, jidlo, atrakce_nazev;
        int roky;
    } pripady[] = {
        {0, "Ron", "Zvykacka", "Horska draha", 11},
        {1, "Joe", "Zmrzlina", "Zvonkova draha", 12},
        {2, "Sam", "Parek v rohliku", "Strasidelny zamek", 15},
        {3, "Len", "Hranolky", "Kolotoc", 13},
        {4, "Don", "Cukrova vata", "Lochneska", 14},
        {5, "", "", "", 0},
        {-1, "", "", "", 0},
        {100, "", "", "", 0},
        {INT_MIN, "", "", "", 0},
    };
    // Codes outside 0 to 4, negative ones included, must give an empty name or age 0 rather than
    // fail.
    for (const auto& pripad : pripady) {
        EXPECT_EQ(preved_jmeno(pripad.kod), pripad.jmeno) << pripad.kod;
        EXPECT_EQ(preved_jidlo(pripad.kod), pripad.jidlo) << pripad.kod;
        EXPECT_EQ(preved_atrakce(pripad.kod), pripad.atrakce_nazev) << pripad.kod;
        EXPECT_EQ(preved_vek(pripad.kod), pripad.roky) << pripad.kod;
    }
}

TEST(ChromozomToString, DecimalGenesWithoutSpaces) {
    const struct {
        Reseni geny;
        std::string text;
    } pripady[] = {
        {{7}, "(7)"},
        {{-1, 2}, "(-1,2)"},
        {{10, 0, -25}, "(10,0,-25)"},
        {reseni, "(1,3,2,0,4,1,4,2,0,3,2,0,4,3,1)"},
        {{}, "()"},
    };
    for (const auto& pripad : pripady) EXPECT_EQ(chromozom_to_string(pripad.geny), pripad.text);
}

// Records where in the text every flush of the stream happened.
class ZaznamSplachnuti : public std::streambuf {
public:
    std::string text;
    std::vector<std::size_t> splachnuti;

protected:
    // The class sets up no put area, so each written character arrives here at once and text is
    // complete whenever sync runs. not_eof makes the return value report success.
    int_type overflow(int_type znak) override {
        if (!traits_type::eq_int_type(znak, traits_type::eof())) text += traits_type::to_char_type(znak);
        return traits_type::not_eof(znak);
    }
    int sync() override {
        // The text length is the position just after the last character written, so std::endl
        // after "ab" records 3.
        splachnuti.push_back(text.size());
        return 0;
    }
};

// The text written by `tisk` to std::cout, which must have flushed right after every line.
template <typename Tisk>
std::string text_s_kontrolou_splachnuti(Tisk tisk) {
    ZaznamSplachnuti zaznam;
    std::streambuf* predchozi = std::cout.rdbuf(&zaznam);
    tisk();
    std::cout.rdbuf(predchozi);

    std::vector<std::size_t> konce_radku;
    for (std::size_t i = 0; i < zaznam.text.size(); ++i)
        if (zaznam.text[i] == '\n') konce_radku.push_back(i + 1);
    // Comparing whole lists also catches surplus flushes: "ab\nc\n" must give exactly {3, 5}, so a
    // second flush at 3 or one in mid-line fails.
    EXPECT_EQ(zaznam.splachnuti, konce_radku);
    return zaznam.text;
}

TEST(TiskJedince, TheSolutionInWords) {
    Reseni jedinec = reseni;
    const std::string text = text_s_kontrolou_splachnuti([&] { tisk_jedince(jedinec); });
    EXPECT_EQ(text,
              "Ron: Zmrzlina\n"
              "Joe: Hranolky\n"
              "Sam: Parek v rohliku\n"
              "Len: Zvykacka\n"
              "Don: Cukrova vata\n"
              "Ron: Zvonkova draha\n"
              "Joe: Lochneska\n"
              "Sam: Strasidelny zamek\n"
              "Len: Horska draha\n"
              "Don: Kolotoc\n"
              "Ron: 15\n"
              "Joe: 11\n"
              "Sam: 14\n"
              "Len: 13\n"
              "Don: 12\n");
    // Printing must leave the genes as they were.
    EXPECT_EQ(jedinec, reseni);
}

TEST(TiskJedince, UnknownCodesPrintFallbacks) {
    Reseni jedinec = reseni;
    // A bad code affects its own line only: the name comes from the position, so "Ron: " remains
    // and 15 lines are still printed.
    jedinec[0] = 9;
    jedinec[vek] = 9;
    ea_test::CoutCapture zachyceni;
    tisk_jedince(jedinec);
    const auto radky = zachyceni.lines();
    ASSERT_EQ(radky.size(), 15u);
    EXPECT_EQ(radky[0], "Ron: ");
    EXPECT_EQ(radky[10], "Ron: 0");
}

// The default format keeps six significant digits, drops trailing zeros and turns to an exponent
// for very small or large values: 2.0 prints as 2, 0.0123456789 as 0.0123457 and 1234567.0 as
// 1.23457e+06.
TEST(StatistikaGenerace, OneLineInDefaultFloatingPointFormat) {
    const struct {
        int cislo;
        double nejlepsi, prumer, cas;
        Reseni geny;
        std::string radek;
    } pripady[] = {
        {12, 2.0, 6.435, 0.0123456789, {1, 3, 2, 0, 4, 1, 4, 2, 0, 3, 2, 1, 4, 3, 0},
         "Generace: 12, nejlepsi fitness = 2, prum. fitness = 6.435, nejlepsi reseni  = "
         "(1,3,2,0,4,1,4,2,0,3,2,1,4,3,0), cas = 0.0123457"},
        {0, 14.0, 9.0, 0.00001, reseni,
         "Generace: 0, nejlepsi fitness = 14, prum. fitness = 9, nejlepsi reseni  = "
         "(1,3,2,0,4,1,4,2,0,3,2,0,4,3,1), cas = 1e-05"},
        {500, 0.0, 2.3456789, 1234567.0, reseni,
         "Generace: 500, nejlepsi fitness = 0, prum. fitness = 2.34568, nejlepsi reseni  = "
         "(1,3,2,0,4,1,4,2,0,3,2,0,4,3,1), cas = 1.23457e+06"},
    };
    for (const auto& pripad : pripady) {
        Gen_Type generace;
        generace.best_total_cost = pripad.nejlepsi;
        generace.average_cost = pripad.prumer;
        generace.exe_time = pripad.cas;
        const std::string text = text_s_kontrolou_splachnuti(
            [&] { statistika_generace(pripad.cislo, generace, pripad.geny); });
        EXPECT_EQ(text, pripad.radek + "\n");
    }
}

}  // namespace

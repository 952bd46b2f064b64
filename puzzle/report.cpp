/*
 * Turns gene codes into Czech words and writes candidates and generation summaries to standard
 * output. A gene's position within its group selects the child and its value selects the food,
 * attraction or age, so the order of each table fixes what the codes mean. The table lookups check
 * their range, whereas tisk_jedince indexes the candidate directly and needs all 15 genes.
 */
#include "report.hpp"

#include <iostream>

namespace {

// The reference to an array of five makes a table of any other length fail to compile, which keeps
// the bound below true.
const char* z_tabulky(const char* const (&tabulka)[5], int ind) {
    return ind >= 0 && ind < 5 ? tabulka[ind] : "";
}

}  // namespace

std::string chromozom_to_string(const Reseni& p) {
    // No candidate is empty; we chose to give just the parentheses for an empty sequence.
    if (p.empty()) return "()";
    std::string text = "(";
    // Stops before the last gene, which is added without a comma: {2, 0, 1} gives (2,0,1).
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        text += std::to_string(p[i]);
        text += ",";
    }
    text += std::to_string(p.back());
    text += ")";
    return text;
}

const char* preved_jmeno(int ind) {
    static const char* const jmena[5] = {"Ron", "Joe", "Sam", "Len", "Don"};
    return z_tabulky(jmena, ind);
}

const char* preved_jidlo(int ind) {
    static const char* const jidla[5] = {"Zvykacka", "Zmrzlina", "Parek v rohliku", "Hranolky", "Cukrova vata"};
    return z_tabulky(jidla, ind);
}

const char* preved_atrakce(int ind) {
    static const char* const atrakce_nazvy[5] = {"Horska draha", "Zvonkova draha", "Strasidelny zamek", "Kolotoc",
                                                 "Lochneska"};
    return z_tabulky(atrakce_nazvy, ind);
}

int preved_vek(int ind) {
    // Not in ascending order: code 2 is 15 and code 3 is 13.
    static const int roky[5] = {11, 12, 15, 13, 14};
    return ind >= 0 && ind < 5 ? roky[ind] : 0;
}

void tisk_jedince(Reseni& jedinec) {
    for (int i = 0; i < 5; ++i) std::cout << preved_jmeno(i) << ": " << preved_jidlo(jedinec[i]) << std::endl;
    for (int i = 0; i < 5; ++i)
        std::cout << preved_jmeno(i) << ": " << preved_atrakce(jedinec[atrakce + i]) << std::endl;
    for (int i = 0; i < 5; ++i) std::cout << preved_jmeno(i) << ": " << preved_vek(jedinec[vek + i]) << std::endl;
}

void statistika_generace(int cislo_generace, const Gen_Type& posl_generace, const Reseni& nejlepsi) {
    std::cout << "Generace: " << cislo_generace << ", "
              << "nejlepsi fitness = " << posl_generace.best_total_cost << ", "
              << "prum. fitness = " << posl_generace.average_cost << ", "
              << "nejlepsi reseni  = " << chromozom_to_string(nejlepsi) << ", "
              << "cas = " << posl_generace.exe_time << std::endl;
}

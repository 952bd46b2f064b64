#ifndef PUZZLE_REPORT_HPP
#define PUZZLE_REPORT_HPP

#include <string>

#include "encoding.hpp"

std::string chromozom_to_string(const Reseni& p);

// The converters give "" (preved_vek 0) for a code outside 0 to 4.
const char* preved_jmeno(int ind);
const char* preved_jidlo(int ind);
const char* preved_atrakce(int ind);
int preved_vek(int ind);

// Prints the candidate in words, one flushed line per child and group.
void tisk_jedince(Reseni& jedinec);

// Prints the flushed report line of one generation.
void statistika_generace(int cislo_generace, const Gen_Type& posl_generace, const Reseni& nejlepsi);

#endif

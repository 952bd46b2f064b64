#ifndef EA_NUMBER_TEXT_HPP
#define EA_NUMBER_TEXT_HPP

// A number as the engine's messages quote it: shortest-looking decimal text with 15 significant
// digits, "nan", "inf" and "-inf" as such, whatever locale the program set.

#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

namespace EA {

inline std::string number_text(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(15) << value;
    return text.str();
}

}  // namespace EA

#endif

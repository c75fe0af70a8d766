// The manual page tonvelk.exe(1) is written by hand; these checks keep it in
// step with the option table that --help prints and with the exit statuses.

#include "cli/Arguments.h"
#include "cli/HelpText.h"
#include "common/ConversionError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace tonvelk {
namespace {

using Names = std::vector<std::string>;

// The headings of the .TP entries in the page's section `section`, as they
// read: "\-\-quality fast|high|best" gives "--quality fast|high|best".
Names Headings(const std::string& section)
{
    std::ifstream page(TONVELK_MAN_PAGE);
    EXPECT_TRUE(page) << TONVELK_MAN_PAGE;
    Names headings;
    bool inSection = false;
    bool heading = false;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH ")) {
            inSection = line == ".SH " + section;
        } else if (inSection && line == ".TP") {
            heading = true;
        } else if (heading) {
            // .BR and .IR join their arguments without spaces.
            if (line.starts_with(".BR ") || line.starts_with(".IR ")) {
                line = std::regex_replace(line, std::regex(R"re( *"([^"]*)" *)re"), "$1");
            }
            line = std::regex_replace(line, std::regex(R"(^\.(B|BR|I|IR) )"), "");
            line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            line = std::regex_replace(line, std::regex(R"(\\f[BIR]|")"), "");
            headings.push_back(line);
            heading = false;
        }
    }
    return headings;
}

TEST(ManPage, DescribesEveryOptionOfHelpInItsOrderWithItsValue)
{
    Names expected;
    for (const OptionDescription& option : OptionDescriptions()) {
        const std::string value(option.value);
        expected.push_back(std::string(option.name) + (value.empty() || value.starts_with('[') ? "" : " ") + value);
        // The same heading as --help gives it.
        EXPECT_NE(HelpText().find("  " + expected.back()), std::string::npos) << expected.back();
    }
    expected.insert(expected.end(), {"-h, --help", "--version"});
    EXPECT_EQ(Headings("OPTIONS"), expected);
}

TEST(ManPage, NamesEveryExitStatus)
{
    Names expected;
    for (const ExitStatusDescription& status : ExitStatusTable()) {
        expected.push_back(std::to_string(static_cast<int>(status.status)));
    }
    expected.push_back("128 + n");
    EXPECT_EQ(Headings("EXIT STATUS"), expected);
}

}  // namespace
}  // namespace tonvelk

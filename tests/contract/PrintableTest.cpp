// Messages name files, and file names may hold anything: what would move the
// cursor, end the line or turn the text around is shown escaped.

#include "contract/Printable.h"

#include <gtest/gtest.h>

#include <string>

namespace tonvelk {
namespace {

// Runs a table of named cases through Printable and compares each result with the text expected
// for it. The list at the end builds the cases, and one parameterised test takes them in turn,
// with the case's name as the end of the test's name. Each result is then fed back in, so an
// expected text must also be one that Printable leaves alone.
struct Escape {
    const char* name;
    std::string text;
    std::string shown;
    // Cases that leave this out keep letters such as ü; under AsciiCodes the two bytes of é come
    // out as \xc3\xa9.
    Shown mode = Shown::Text;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Escape& value, std::ostream* out)
{
    *out << value.name;
}

class PrintableText : public testing::TestWithParam<Escape> { };

TEST_P(PrintableText, EscapesWhatIsNotSafeToShow)
{
    const Escape& c = GetParam();
    const std::string shown = Printable(c.text, c.mode);
    EXPECT_EQ(shown, c.shown);
    // Holds because a backslash is not escaped itself: the \x0a put in for a line end is plain
    // text to the second pass.
    EXPECT_EQ(Printable(shown, c.mode), shown) << "escaping twice must change nothing";
}

// A literal with a NUL needs its length given (8 in c0_and_delete), or the string would end there.
// "\x9B" and "31m" are separate literals because the escape would take in the digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableText,
    testing::Values(Escape{"plain", "song 1.wav", "song 1.wav"},
                    Escape{"other_scripts", "Grüße, 音楽, 🎵.wav", "Grüße, 音楽, 🎵.wav"},
                    Escape{"backslash_kept", R"(a\b\x41.wav)", R"(a\b\x41.wav)"},
                    Escape{"line_ends", "two\nlines\r.wav", R"(two\x0alines\x0d.wav)"},
                    Escape{"c0_and_delete", std::string("\x00\x1b[2J\x07\t\x7f", 8), R"(\x00\x1b[2J\x07\x09\x7f)"},
                    Escape{"c1_as_utf8",
                           "\xC2\x9B"
                           "31m \xC2\x85 \xC2\x80 \xC2\x9F",
                           R"(\u009b31m \u0085 \u0080 \u009f)"},
                    Escape{"c1_as_raw_bytes",
                           "\x9B"
                           "31m \x85",
                           R"(\x9b31m \x85)"},
                    Escape{"line_and_paragraph_separators", "a\u2028b\u2029c", R"(a\u2028b\u2029c)"},
                    Escape{"bidi_controls",
                           "\u202Evaw.exe \u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u061C",
                           R"(\u202evaw.exe \u200e\u200f\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069\u061c)"},
                    Escape{"neighbours_of_controls_kept", "\u00A0\u200D\u2027\u202F\u2065\u206A",
                           "\u00A0\u200D\u2027\u202F\u2065\u206A"},
                    Escape{"latin1_bytes", "caf\xE9.wav", R"(caf\xe9.wav)"},
                    Escape{"cut_short_sequence", "\xE2\x80", R"(\xe2\x80)"},
                    Escape{"stray_continuation", "a\x80z", R"(a\x80z)"},
                    Escape{"overlong_slash", "\xC0\xAF", R"(\xc0\xaf)"},
                    Escape{"encoded_surrogate", "\xED\xA0\x80", R"(\xed\xa0\x80)"},
                    Escape{"past_unicode", "\xF4\x90\x80\x80", R"(\xf4\x90\x80\x80)"},
                    Escape{"chunk_id", std::string("\x01\xFF\nx", 4), R"(\x01\xff\x0ax)", Shown::AsciiCodes},
                    Escape{"chunk_id_non_ascii", "\xC3\xA9t\x7F", R"(\xc3\xa9t\x7f)", Shown::AsciiCodes}),
    [](const testing::TestParamInfo<Escape>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tonvelk

/*
 * Prints the help text and the roff manual page from the table getCommands returns and the notes
 * below. Both walk the same commands and options but lay them out differently: printHelp wraps
 * plain text to a fixed width, while printManPage emits macros and leaves line filling to roff.
 * Table text goes through roff() to be escaped there, and the markup is added around it
 * afterwards. The entry for the help command itself is written out by hand in both.
 */
#include "Help.h"

#include "Commands.h"

#include <ostream>

namespace BrisvaneHost
{
namespace
{
    constexpr int helpWidth = 100;

    /** What holds for every subcommand: a paragraph of the help each, and a section of the
        manual page. */
    struct Note
    {
        // Heading in the manual page only; printHelp prints the text without it.
        const char* section;
        const char* text;
    };

    // Both outputs show the notes in this order. The texts are plain sentences without line breaks
    // or roff escapes, since wrap and roff() add what each output needs.
    const Note notes[] = {
        { "SETTINGS",
          "Settings apply in the order --state-in, --preset, --preset-file, --set. --set takes the parameter's ID or "
          "name and a value in its own units (dB, 0..1, 0/1 or on/off)." },
        { "INPUT FILES",
          "--in takes a WAV file only when every chunk its header lists lies within the file: a file cut short, or "
          "one whose header claims more than it holds, is refused, not rendered in part. --state-in takes the "
          "module's own state (as a DAW stores it, or as the module's getStateInformation writes it) or a state file "
          "this host saved; anything else is refused before the module is loaded." },
        { "OUTPUT FILES",
          "Each output is written under a temporary name beside its target and renamed over it when complete, so a "
          "failed run leaves an old file whole. No command creates a folder, except analyze its DIR inside a folder "
          "that exists. An existing folder is never replaced by a file, and an output that is the same file as an "
          "input (whatever the path) is refused before anything is read." },
        { "EXIT STATUS",
          "Exit codes: 0 done, 1 a file or module that cannot be used, 2 a command line that cannot be carried out "
          "(unknown option, parameter or preset; malformed or out-of-range value). An error is one line on stderr, "
          "starting \"brisvane-host: error:\"." },
    };

    // A fixed text rather than the day of the run, so that the same program prints the same page
    // each time and the packaged copy can be compared with it.
    const char* const manualDate = "2026-12-30";

    /** The words of text in lines of at most width characters, the first after firstIndent and
        the others after indent. */
    juce::String wrap (const juce::String& text, const juce::String& firstIndent, const juce::String& indent, int width)
    {
        juce::String result, line = firstIndent;
        bool lineHasWord = false;

        for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
        {
            // The 1 is the space before the word. At width 10, "aaaa bbbbb" is 4 + 1 + 5 = 10 and
            // stays on one line, and a following "cc" would make 13 and moves down. A word wider
            // than the line is not split: it gets a line of its own, and lineHasWord prevents an
            // empty line before it.
            if (lineHasWord && line.length() + 1 + word.length() > width)
            {
                result << line << "\n";
                line = indent;
                lineHasWord = false;
            }

            line << (lineHasWord ? " " : "") << word;
            lineHasWord = true;
        }

        return result + line + "\n";
    }

    /** "--name VALUE", or "--name" for a flag. */
    juce::String optionText (const OptionSpec& option)
    {
        return juce::String ("--") + option.name + (option.takesValue() ? juce::String (" ") + option.value : juce::String());
    }

    /** The synopsis of one command, as the words of the help shows it. */
    juce::String synopsis (const Command& command)
    {
        juce::String text = juce::String ("brisvane-host ") + command.name;

        if (*command.operands != 0)
            text << " " << command.operands;

        for (const auto& option : command.options)
        {
            // Kept together as one word, so a line break never splits an option from its value.
            const auto item = optionText (option).replace (" ", "\x1f");

            // A required option stands bare, an optional one becomes [--name VALUE], and a
            // repeatable one [--name VALUE]... with the dots outside the brackets.
            if (option.occurs == OptionSpec::required)
                text << " " << item;
            else
                text << " [" << item << "]" << (option.occurs == OptionSpec::repeatable ? "..." : "");
        }

        return text;
    }

    juce::String helpSynopsis (const Command& command)
    {
        // The joining character turns back into a space only after wrapping; done earlier, wrap
        // would see two words and could part them. Both are one character wide, so the line
        // lengths stay right.
        return wrap (synopsis (command), "    ", "        ", helpWidth).replace ("\x1f", " ");
    }

    //==============================================================================
    /** Text for roff: every hyphen a minus sign, so options and names copy as typed. */
    juce::String roff (const juce::String& text)
    {
        // Backslashes go first. In the other order the backslash put before a hyphen would be
        // escaped in turn, and "a-b" would end as "a\e-b" instead of "a\-b".
        auto escaped = text.replace ("\\", "\\e").replace ("-", "\\-");

        // roff takes a line that starts with a dot or an apostrophe as a request and would not
        // print it. The zero-width \& in front makes it text: ".vst3" becomes "\&.vst3".
        if (escaped.startsWithChar ('.') || escaped.startsWithChar ('\''))
            escaped = "\\&" + escaped;

        return escaped;
    }

    /** One synopsis in man's .SY block: each operand and option a line of its own, an option
        and its value joined by an unbreakable space. */
    void manSynopsis (std::ostream& out, const Command& command)
    {
        out << ".SY brisvane\\-host\n.B " << command.name << "\n";

        // Empty operands give no tokens, so a command without any prints no line here.
        for (const auto& operand : juce::StringArray::fromTokens (command.operands, " ", ""))
            out << "\\fI" << roff (operand) << "\\fR\n";

        for (const auto& option : command.options)
        {
            // The font switches stay outside roff(), which would turn their backslashes into
            // printed ones.
            auto item = "\\fB" + roff (juce::String ("--") + option.name) + "\\fR";

            if (option.takesValue())
                item << "\\ \\fI" << roff (option.value) << "\\fR";

            if (option.occurs == OptionSpec::required)
                out << item << "\n";
            else
                out << "[" << item << "]" << (option.occurs == OptionSpec::repeatable ? "...\\&" : "") << "\n";
        }

        out << ".YS\n";
    }
} // namespace

const std::vector<OptionSpec>& helpOptions()
{
    // printHelp and printManPage spell out --man themselves, so an option added here has to be
    // added in both.
    static const std::vector<OptionSpec> options{ { "man", nullptr, "print the manual page (roff) instead" } };
    return options;
}

void printHelp (std::ostream& out)
{
    out << "usage: brisvane-host COMMAND ...\n\n";

    for (const auto& command : getCommands())
    {
        out << "  " << command.summary << ":\n"
            << helpSynopsis (command);

        // The column is as wide as this command's longest option, so the meanings line up within a
        // command but not across commands. If the longest has 15 characters, each is padded to 17,
        // which leaves two spaces after it.
        int width = 0;

        for (const auto& option : command.options)
            width = std::max (width, optionText (option).length());

        for (const auto& option : command.options)
            out << "      " << optionText (option).paddedRight (' ', width + 2) << option.meaning << "\n";

        out << "\n";
    }

    out << "  this text, or the manual page:\n    brisvane-host help [--man]\n\n";

    // A blank line follows each note but the last. The last is found by its address, so the loop
    // variable has to stay a reference into the array.
    for (const auto& note : notes)
        out << wrap (note.text, "", "", helpWidth) << (&note != std::end (notes) - 1 ? "\n" : "");
}

void printManPage (std::ostream& out)
{
    out << ".TH BRISVANE\\-HOST 1 \"" << manualDate << "\" \"Brisvane " << BRISVANE_VERSION << "\" \"User Commands\"\n"
        << ".nh\n"
        << ".SH NAME\n"
        << "brisvane\\-host \\- load the Brisvane VST3 plug-in and describe it or render audio through it\n"
        << ".SH SYNOPSIS\n";

    for (const auto& command : getCommands())
        manSynopsis (out, command);

    out << ".SY brisvane\\-host\n"
        << ".B help\n"
        << "[\\fB\\-\\-man\\fR]\n"
        << ".YS\n"
        << ".SH DESCRIPTION\n"
        << ".B brisvane\\-host\n"
        << "loads a\n"
        << ".I .vst3\n"
        << "bundle, such as\n"
        << ".IR /usr/lib/vst3/Brisvane.vst3 ,\n"
        << "through JUCE's VST3 hosting, as a DAW does, and describes it, renders audio through it, measures it,\n"
        << "saves its state or takes a picture of its editor.\n"
        << ".B \"brisvane\\-host help\"\n"
        << "prints the same synopsis and options.\n"
        << ".SH COMMANDS\n";

    for (const auto& command : getCommands())
    {
        out << ".SS " << command.name << "\n"
            << roff (command.summary) << ".\n";

        for (const auto& option : command.options)
        {
            // .BI sets its arguments in bold and italic by turns and joins them without a space.
            // The space between option and value therefore sits inside the quotes, as in .BI
            // \-\-name " VALUE".
            if (option.takesValue())
                out << ".TP\n.BI " << roff (juce::String ("--") + option.name) << " \" " << roff (option.value) << "\"\n";
            else
                out << ".TP\n.B " << roff (optionText (option)) << "\n";

            // The full stop is added here, as it is after the summary, so the table's texts go
            // without one.
            out << roff (option.meaning) << (option.occurs == OptionSpec::required ? " (required)" : "") << ".\n";
        }
    }

    for (const auto& note : notes)
        out << ".SH " << note.section << "\n"
            << roff (note.text) << "\n";

    // The paths below are fixed text; if the presets or the README move, they must be changed here
    // by hand.
    out << ".SH FILES\n"
        << ".TP\n"
        << ".I ~/.config/Tovarin/Brisvane/Presets/*.tvpre\n"
        << "the user presets the plug-in saves.\n"
        << ".SH SEE ALSO\n"
        << ".IR /usr/share/doc/brisvane/README.md\n";
}
} // namespace BrisvaneHost

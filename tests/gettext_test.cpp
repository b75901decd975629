// The window's texts come from the message catalogue of the text domain
// "varnolt": a catalogue built from a fixture, then the program's own
// English one.

#include "app/main_window.h"
#include "calc/can/choice.h"
#include "calc/can/table.h"
#include "calc/can/text.h"
#include "calc/core/locale_setup.h"
#include "calc/core/table_column.h"
#include "calc/core/text_format.h"
#include "gui_support.h"

#include "scoped_locale.h"

#include "own_rows.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/expander.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinbutton.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <functional>
#include <libintl.h>

namespace {

struct WindowTexts {
    std::string title, button, clock, uartLabel, canTab, errorTitle, timing;
};

WindowTexts textsOfAWindow()
{
    MainWindow window;
    pump();
    calculate(window, "16000000", "9600", "5");
    return {window.get_title(),
            widget<Gtk::Button>(window, "button1").get_label(),
            widget<Gtk::Label>(window, "label8").get_text(),
            widget<Gtk::Label>(window, "label9").get_text(),
            widget<Gtk::Label>(window, "can_table").get_text(),
            [&] {
                // The error column, whatever its title in the language.
                for (Gtk::TreeViewColumn* column : widget<Gtk::TreeView>(window, "treeview1").get_columns())
                    if (column->get_title() == gettext(kErrorTitle))
                        return std::string(column->get_title());
                return std::string();
            }(),
            widget<Gtk::Label>(window, "label_timing").get_text()};
}

// C text with its block comments taken out, as the compiler reads it.
std::string outsideComments(const std::string& code)
{
    std::string kept;
    for (std::size_t at = 0; at < code.size();) {
        const std::size_t open = code.find("/*", at);
        kept += code.substr(at, open == std::string::npos ? std::string::npos : open - at);
        if (open == std::string::npos)
            break;
        const std::size_t close = code.find("*/", open + 2);
        at = close == std::string::npos ? code.size() : close + 2;
    }
    return kept;
}

class Gettext : public testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("LANGUAGE");
        textdomain("messages");
    }

    ScopedLocale locale;
};

TEST_F(Gettext, TheWindowTakesItsTextsFromTheCatalogue)
{
    // In en_US.UTF-8 gettext looks for the catalogue under "en".
    const auto folder = std::filesystem::temp_directory_path()
                        / ("varnolt-catalogue-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "en" / "LC_MESSAGES");
    const std::string command = "msgfmt --check -o '"
                                + (folder / "en" / "LC_MESSAGES" / "varnolt.mo").string() + "' '"
                                + VARNOLT_TEST_DATA "/fixture.po'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(locale.use("en_US.UTF-8"));
    useCatalogue(folder.string());

    const WindowTexts texts = textsOfAWindow();
    EXPECT_EQ(texts.title, "Varnolt calculator");
    EXPECT_EQ(texts.button, "_Compute");
    EXPECT_EQ(texts.clock, "Clock");
    EXPECT_EQ(texts.canTab, "CAN bus");
    EXPECT_EQ(texts.errorTitle, "Deviation[%]");
    EXPECT_EQ(texts.uartLabel, "Uart Baud") << "not in the fixture";
    std::filesystem::remove_all(folder);
}

TEST_F(Gettext, EnglishUnderAnEnglishLocaleGermanElsewhere)
{
    useCatalogue(VARNOLT_CATALOGUE_DIR);
    const WindowTexts english{"Varnolt by Ostrelli", "_Calculate", "Frequency", "UART baud",
                              "CAN", "Error[%]", "No CAN setting within 5 %"};
    const WindowTexts german{"Varnolt by Ostrelli", "_Berechnen", "Frequenz", "Uart Baud",
                             "CAN", "Fehler[%]", "Keine CAN-Einstellung innerhalb von 5 %"};
    const struct {
        const char* locale;
        const char* language;
        const WindowTexts& expected;
    } cases[] = {
        {"en_US.UTF-8", nullptr, english},
        {"de_DE.UTF-8", nullptr, german},
        {"C", nullptr, german},
        // The C library keeps a text once found for a locale, whatever
        // LANGUAGE says later; a program never changes it while it runs.
        {"de_DE.UTF-8", "en", english},
        {"POSIX", "en", german},  // LANGUAGE counts only in a real locale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " LANGUAGE=" << (c.language ? c.language : ""));
        if (c.language)
            setenv("LANGUAGE", c.language, 1);
        else
            unsetenv("LANGUAGE");
        ASSERT_TRUE(locale.use(c.locale));
        const WindowTexts texts = textsOfAWindow();
        EXPECT_EQ(texts.button, c.expected.button);
        EXPECT_EQ(texts.clock, c.expected.clock);
        EXPECT_EQ(texts.uartLabel, c.expected.uartLabel);
        EXPECT_EQ(texts.errorTitle, c.expected.errorTitle);
        EXPECT_EQ(texts.timing, c.expected.timing);
    }
}

TEST_F(Gettext, CopiedCodeSpeaksTheWindowsLanguageInCNotation)
{
    // In the German window what a build step writes, byte for byte.
    useCatalogue(VARNOLT_CATALOGUE_DIR);
    const struct {
        const char* locale;
        const char* clock;
        const char* comment;
    } cases[] = {
        {"de_DE.UTF-8", "16000000",
         "/* 16000000 Hz, 500 kbit/s, Abtastpunkt 87.5 %, 16 tq, SJW 2 tq, einfach abgetastet */\n"},
        {"en_US.UTF-8", "16000000",
         "/* 16000000 Hz, 500 kbit/s, sample point 87.5 %, 16 tq, SJW 2 tq, sampled once */\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(locale.use(c.locale));
        MainWindow window;
        pump();
        calculate(window, c.clock, "9600", "500");
        activateViewMenuItem(widget<Gtk::TreeView>(window, "treeview2"), "menuitem_copy_registers");
        EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(),
                  std::string(c.comment) + "CANBT1 = 0x02;\nCANBT2 = 0x2E;\nCANBT3 = 0x18;\n");
    }
}

TEST_F(Gettext, ALongTranslationKeepsTheWindowsHeight)
{
    const auto folder = std::filesystem::temp_directory_path() / ("varnolt-long-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "en" / "LC_MESSAGES");
    std::string word;
    for (int i = 0; i < 3000; ++i)
        word += "very long ";
    {
        std::FILE* po = std::fopen((folder / "long.po").c_str(), "w");
        std::fprintf(po, "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                         "msgid \"Frequenz ist keine Zahl\"\nmsgstr \"%s\"\n", word.c_str());
        std::fclose(po);
    }
    const std::string command = "msgfmt -o '" + (folder / "en" / "LC_MESSAGES" / "varnolt.mo").string() + "' '"
                                + (folder / "long.po").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(locale.use("en_US.UTF-8"));
    useCatalogue(folder.string());
    {
        MainWindow window;
        pump();
        calculate(window, "16000000", "9600", "500");
        settle();
        const int before = window.get_allocation().get_height();
        calculate(window, "x", "9600", "500");
        settle();
        // A translation that long is none: the text is the German one.
        EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(), "Frequenz ist keine Zahl");
        EXPECT_LE(window.get_allocation().get_height(), before);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Gettext, AtTheDefaultSizeEveryColumnAndLineIsInView)
{
    useCatalogue(VARNOLT_CATALOGUE_DIR);
    for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(locale.use(name));
        MainWindow window;
        pump();
        calculate(window, "16000000", "9600", "500");
        widget<Gtk::Notebook>(window, "notebook1").set_current_page(1);
        for (bool open : {false, true}) {
            widget<Gtk::Expander>(window, "expander_bus").set_expanded(open);
            settle();
            // The window keeps its size, and the table its columns in view.
            EXPECT_EQ(window.get_allocation().get_height(), MainWindow::kDefaultHeight) << open;
            EXPECT_EQ(window.get_allocation().get_width(), MainWindow::kDefaultWidth) << open;
            auto& view = widget<Gtk::TreeView>(window, "treeview2");
            Gdk::Rectangle visible;
            view.get_visible_rect(visible);
            int columns = 0;
            for (Gtk::TreeViewColumn* column : view.get_columns())
                columns += column->get_width();
            EXPECT_LE(columns, visible.get_width()) << open;
            // The pane's lines and the bit within it.
            const Gtk::Allocation pane = widget<Gtk::VBox>(window, "vbox2").get_allocation();
            const Gtk::Allocation bit = widget<Gtk::Widget>(window, "drawing_bit").get_allocation();
            EXPECT_LE(bit.get_y() + bit.get_height(), pane.get_y() + pane.get_height()) << open;
        }
        // The longest lines a search gives, a rate error beyond the
        // tolerance among them, in view without scrolling.
        calculate(window, "14745600", "9600", "250");
        for (bool open : {false, true}) {
            widget<Gtk::Expander>(window, "expander_bus").set_expanded(open);
            settle();
            const int lines = widget<Gtk::Label>(window, "label1").get_allocation().get_height()
                              + widget<Gtk::Label>(window, "label_timing").get_allocation().get_height();
            EXPECT_LE(lines, widget<Gtk::Widget>(window, "scrolled_lines").get_allocation().get_height()) << open;
        }
    }
}

TEST_F(Gettext, AHostileCatalogueGivesTheGermanTextOrTheRightOne)
{
    const auto folder = std::filesystem::temp_directory_path()
                        / ("varnolt-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "en" / "LC_MESSAGES");
    // Not checked: msgfmt --check would refuse the wrong conversions.
    const std::string command = "msgfmt -o '" + (folder / "en" / "LC_MESSAGES" / "varnolt.mo").string()
                                + "' '" VARNOLT_TEST_DATA "/hostile.po'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(locale.use("en_US.UTF-8"));
    useCatalogue(folder.string());
    {
        MainWindow window;
        pump();
        auto& timing = widget<Gtk::Label>(window, "label_timing");
        calculate(window, "16000000", "9600", "500000");
        EXPECT_EQ(timing.get_text(), "EVIL 5 %\nCAN rate in kbit/s, e.g. 500");
        // A translation may take its arguments by number, but not leave
        // one out.
        calculate(window, "16000000", "9600", "500");
        EXPECT_EQ(timing.get_text(),
                  "500 kbit/s · Abtastpunkt 87.5 % (16 tq)\ntolerance 0.48 %\n"
                  "bis 70.0 m bei 150 ns je Knoten");
        // What the window copies as code stays code: the translations
        // that would close its comment are put into it harmlessly.
        Gtk::Clipboard::get()->set_text("untouched");
        activateViewMenuItem(widget<Gtk::TreeView>(window, "treeview2"), "menuitem_copy_registers");
        const std::string copied = Gtk::Clipboard::get()->wait_for_text();
        EXPECT_NE(copied.find("injected"), std::string::npos) << "the catalogue is used: " << copied;
        EXPECT_EQ(outsideComments(copied), "\nCANBT1 = 0x02;\nCANBT2 = 0x2E;\nCANBT3 = 0x18;\n") << copied;
        calculate(window, "16000000", "9600", "x");
        EXPECT_EQ(widget<Gtk::Entry>(window, "entry_can").get_icon_tooltip_text(
                      Gtk::ENTRY_ICON_SECONDARY),
                  "Keine Zahl in der Schreibweise dieses Systems, z. B. 16,000,000 oder 9600.5");
    }
    std::filesystem::remove_all(folder);
}

// Where the label's text would be cut: wider or taller than what it is
// given, or reaching out of the pane's left side. A label not on screen
// shows nothing to cut.
void expectShownInFull(MainWindow& window, const char* name, const std::string& step)
{
    auto& label = widget<Gtk::Label>(window, name);
    if (!label.get_mapped())
        return;
    int width = 0, height = 0;
    label.get_layout()->get_pixel_size(width, height);
    const Gtk::Allocation shown = label.get_allocation();
    const Gtk::Allocation pane = widget<Gtk::VBox>(window, "vbox2").get_allocation();
    EXPECT_LE(width, shown.get_width()) << step << ": " << label.get_text();
    EXPECT_LE(height, shown.get_height()) << step << ": " << label.get_text();
    EXPECT_LE(shown.get_x() + shown.get_width(), pane.get_x() + pane.get_width()) << step;
    EXPECT_LE(window.get_allocation().get_width(), MainWindow::kDefaultWidth) << step;
}

TEST_F(Gettext, EveryMessageShowsInFullInBothLanguages)
{
    useCatalogue(VARNOLT_CATALOGUE_DIR);
    for (const char* language : {"de_DE.UTF-8", "en_US.UTF-8"}) {
        ASSERT_TRUE(locale.use(language));
        MainWindow window;
        pump();
        auto& sjw = widget<Gtk::SpinButton>(window, "spinbutton1");
        auto& oversampling = widget<Gtk::CheckButton>(window, "checkbutton1");
        auto& canView = widget<Gtk::TreeView>(window, "treeview2");
        // Each step leaves another text in the message line or the timing
        // lines: the text it is for, in the language; the first is the
        // search after which a message was cut.
        const bool german = std::string(language) == "de_DE.UTF-8";
        const SearchTable<CanRow> table = canTable(ownCanFamily(), 16e6, 500);
        const CanRow& opening = table.rows[table.opening];
        const struct {
            const char* step;
            std::function<void()> action;
            const char* label;
            std::string expected;  // the whole text, or with contains a part of it
            bool contains;
        } steps[] = {
            // Grouped with '.', the German clock; English reads no number in it.
            {"16.000.000 / 500", [&] { calculate(window, "16.000.000", "9600", "500"); }, "label_timing",
             german ? canTimingText(withSjw(opening, lengthFieldValue(opening.timing.sjw)), 16e6, {}) : gettext("Frequenz ist keine Zahl"),
             false},
            {"BRP 0 with Oversampling",
             [&] {
                 calculate(window, "8000000", "38400", "1000");
                 oversampling.set_active(true);
             },
             "label1", canRegisterMessage({CanRefusal::Kind::ThreeSamplesWithoutPrescaler}), false},
            {"SJW longer than PHS2",
             [&] {
                 oversampling.set_active(false);
                 sjw.set_value(3);
             },
             "label1", canRegisterMessage({CanRefusal::Kind::SjwAbovePhase2}), false},
            {"a field above 7",
             [&] {
                 calculate(window, "16000000", "9600", "500");
                 selectRow(canView, 24);
             },
             "label1", canRegisterMessage({CanRefusal::Kind::Range}), false},
            {"rate error", [&] { calculate(window, "14745600", "115200", "250"); }, "label_warning",
             canRateErrorWarning(), false},
            {"bit/s for kbit/s", [&] { calculate(window, "16000000", "9600", "500000"); }, "label_timing",
             canNoOpeningText(ownCanFamily(), canTable(ownCanFamily(), 16e6, 500000), 16e6, 500000, {}), false},
            {"CAN rate not a number", [&] { calculate(window, "16000000", "9600", "kbit"); }, "label_timing",
             gettext("CAN-Baud ist keine Zahl"), false},
            {"clock not a number", [&] { calculate(window, "16 MHz", "9600", "500"); }, "label_timing",
             gettext("Frequenz ist keine Zahl"), false},
        };
        for (const auto& [step, action, label, expected, contains] : steps) {
            action();
            pump();
            const std::string where = std::string(language) + ", " + step;
            const std::string shown = widget<Gtk::Label>(window, label).get_text();
            if (contains)
                EXPECT_NE(shown.find(expected), std::string::npos) << where << ": " << shown;
            else
                EXPECT_EQ(shown, expected) << where;
            for (const char* lines : {"label1", "label_timing", "label_warning"})
                expectShownInFull(window, lines, where);
        }
    }
}

} // namespace

namespace {

// The texts of the catalogue template, each as its msgid.
std::vector<std::string> templateTexts()
{
    std::ifstream in(VARNOLT_POT);
    std::vector<std::string> texts;
    std::string line, text;
    bool inId = false;
    const auto unquoted = [](const std::string& quoted) {
        std::string value;
        for (std::size_t i = quoted.find('"') + 1; i + 1 < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 2 < quoted.size()) {
                const char escaped = quoted[++i];
                value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else {
                value += quoted[i];
            }
        }
        return value;
    };
    while (std::getline(in, line)) {
        if (line.rfind("msgid ", 0) == 0) {
            inId = true;
            text = unquoted(line);
        } else if (inId && line.rfind("\"", 0) == 0) {
            text += unquoted(line);
        } else if (inId) {
            inId = false;
            if (!text.empty())
                texts.push_back(text);
        }
    }
    return texts;
}

// "..." in .po notation.
std::string poQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    return quoted + "\"";
}

// The printf conversions of a pattern, in order, "%%" left out.
std::string conversionsOf(const std::string& text)
{
    static const std::regex conversion("%[0-9$.*'+ #-]*[hlLqjzt]*[diouxXeEfFgGaAcsp]|%%");
    std::string found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
        if (it->str() != "%%")
            found += it->str();
    return found;
}

// Builds an English catalogue of the template's texts, each translated to
// what translationOf makes of it, and makes the window take it.
std::filesystem::path useLongCatalogue(const std::string& name,
                                       const std::function<std::string(const std::string&, std::size_t)>& translationOf)
{
    const auto folder = std::filesystem::temp_directory_path() / ("varnolt-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "en" / "LC_MESSAGES");
    {
        std::ofstream po(folder / "long.po");
        po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
        const std::vector<std::string> texts = templateTexts();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // msgfmt wants a translation to end in a line break where its
            // text does.
            std::string translation = translationOf(texts[i], i);
            if (texts[i].back() == '\n')
                translation.back() = '\n';
            po << "msgid " << poQuoted(texts[i]) << "\nmsgstr " << poQuoted(translation) << "\n\n";
        }
    }
    const std::string command = "msgfmt -o '" + (folder / "en" / "LC_MESSAGES" / "varnolt.mo").string() + "' '"
                                + (folder / "long.po").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    useCatalogue(folder.string());
    return folder;
}

// Searches on every page, then what a window must keep whatever its texts:
// the size of the screen at most, every input wide enough to type in.
void expectUsableWindow(MainWindow& window)
{
    auto& notebook = widget<Gtk::Notebook>(window, "notebook1");
    widget<Gtk::Button>(window, "button_add_node").clicked();
    for (int page = 0; page < 3; ++page) {
        notebook.set_current_page(page);
        for (const char* can : {"500", "14,7456", "x"})
            calculate(window, "16000000", "9600", can);
        settle();
        const Gtk::Allocation size = window.get_allocation();
        EXPECT_LE(size.get_width(), window.get_screen()->get_width()) << page;
        EXPECT_LE(size.get_height(), window.get_screen()->get_height()) << page;
        for (const char* input : {"entry_fcpu", "entry_uart", "entry_can", "entry_clock_accuracy"})
            EXPECT_GE(widget<Gtk::Entry>(window, input).get_allocation().get_width(), 60) << input << " on page " << page;
    }
}

// Translations of 1,000 to 100,000 characters are no translations: the
// window shows the German texts and stays as it is.
TEST_F(Gettext, TranslationsFarLongerThanTheirTextsAreNotTaken)
{
    ASSERT_TRUE(locale.use("en_US.UTF-8"));
    const std::size_t lengths[] = {1000, 10000, 100000};
    const auto folder = useLongCatalogue("far-longer", [&](const std::string& text, std::size_t i) {
        return conversionsOf(text) + std::string(lengths[i % 3], i % 2 ? 'W' : ' ') + "W";
    });
    {
        MainWindow window;
        pump();
        expectUsableWindow(window);
        EXPECT_EQ(widget<Gtk::Button>(window, "button1").get_label(), "_Berechnen");
        EXPECT_EQ(widget<Gtk::Label>(window, "label8").get_text(), "Frequenz");
    }
    std::filesystem::remove_all(folder);
}

// Translations as long as a translation may be, in one word each: the
// window stays within the screen and its inputs keep their width.
TEST_F(Gettext, TheLongestTranslationsKeepTheWindowUsable)
{
    ASSERT_TRUE(locale.use("en_US.UTF-8"));
    const auto folder = useLongCatalogue("longest", [](const std::string& text, std::size_t) {
        const std::string conversions = conversionsOf(text);
        std::size_t characters = 0;
        for (unsigned char c : text)
            characters += (c & 0xC0) != 0x80;
        const std::size_t most = kTranslationLengthFactor * characters + kTranslationLengthSlack;
        return conversions + std::string(most - conversions.size(), 'W');
    });
    {
        MainWindow window;
        pump();
        EXPECT_EQ(widget<Gtk::Label>(window, "label8").get_text().substr(0, 3), "WWW");
        expectUsableWindow(window);
    }
    std::filesystem::remove_all(folder);
}

} // namespace

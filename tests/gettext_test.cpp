// The window's texts go through the message catalogue of the default text
// domain; column titles and messages do not.

#include "app/main_window.h"
#include "gui_support.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <libintl.h>
#include <map>

namespace {

// Writes a catalogue in the binary message-object format: header, the
// tables of original and translated strings, then the strings.
void writeCatalogue(const std::filesystem::path& file,
                    const std::map<std::string, std::string>& translations)
{
    const std::uint32_t count = translations.size();
    const std::uint32_t originalsAt = 28, translationsAt = originalsAt + 8 * count;
    std::uint32_t stringsAt = translationsAt + 8 * count;
    std::vector<std::uint32_t> words = {0x950412de, 0, count, originalsAt, translationsAt, 0, 0};
    std::string strings;
    std::vector<std::uint32_t> originals, translated;
    for (const auto& [original, translation] : translations) {  // std::map keeps them sorted
        originals.insert(originals.end(), {std::uint32_t(original.size()), stringsAt});
        strings += original + '\0';
        stringsAt += original.size() + 1;
    }
    for (const auto& [original, translation] : translations) {
        translated.insert(translated.end(), {std::uint32_t(translation.size()), stringsAt});
        strings += translation + '\0';
        stringsAt += translation.size() + 1;
    }
    words.insert(words.end(), originals.begin(), originals.end());
    words.insert(words.end(), translated.begin(), translated.end());
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    out << strings;
}

TEST(Gettext, TranslatesWindowTextsButNotColumnTitles)
{
    // In en_US.UTF-8 gettext looks for the catalogue under "en".
    ASSERT_TRUE(std::setlocale(LC_ALL, "en_US.UTF-8"));
    const auto folder = std::filesystem::temp_directory_path()
                        / ("varnolt-catalogue-" + std::to_string(getpid()));
    writeCatalogue(folder / "en" / "LC_MESSAGES" / "messages.mo",
                   {{"_Berechnen", "_Calculate"},
                    {"Frequenz", "Frequency"},
                    {"Varnolt by Ostrelli", "Varnolt calculator"},
                    {"CAN", "CAN bus"},
                    {"BTR", "not translated"},
                    {"Fehler[%]", "not translated"}});
    bindtextdomain("messages", folder.c_str());

    MainWindow window;
    pump();
    EXPECT_EQ(window.get_title(), "Varnolt calculator");
    EXPECT_EQ(widget<Gtk::Button>(window, "button1").get_label(), "_Calculate");
    EXPECT_EQ(widget<Gtk::Label>(window, "label8").get_text(), "Frequency");
    EXPECT_EQ(widget<Gtk::Label>(window, "label16").get_text(), "Varnolt calculator");
    EXPECT_EQ(widget<Gtk::Label>(window, "can_table").get_text(), "CAN bus");
    EXPECT_EQ(widget<Gtk::Label>(window, "label9").get_text(), "Uart Baud");
    auto& uart = widget<Gtk::TreeView>(window, "treeview1");
    EXPECT_EQ(uart.get_column(0)->get_title(), "BTR");
    EXPECT_EQ(uart.get_column(3)->get_title(), "Fehler[%]");

    std::filesystem::remove_all(folder);
    std::setlocale(LC_ALL, "C");
}

} // namespace

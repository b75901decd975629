#include "startup.h"

#include "app/main_window.h"
#include "calc/core/locale_setup.h"
#include "calc/core/text_format.h"
#include "varnolt_version.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

void keepLargeBlocksMapped()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

namespace {

gboolean printHelp(const gchar*, const gchar*, gpointer, GError**)
{
    std::fputs(translated("Aufruf: varnolt [--help | --version]\n"
                       "\n"
                       "Öffnet das Fenster von Varnolt: UART-Teiler und CAN-Bit-Timing zum\n"
                       "CPU-Takt suchen und die Registerbytes CANBT1 bis CANBT3 zeigen.\n"
                       "Weitere Argumente werden ignoriert; siehe auch varnolt-calc(1).\n"),
               stdout);
    std::exit(std::fflush(stdout) == 0 ? 0 : 3);
}

gboolean printVersion(const gchar*, const gchar*, gpointer, GError**)
{
    std::puts("varnolt " VARNOLT_VERSION);
    std::exit(std::fflush(stdout) == 0 ? 0 : 3);
}

// --help and --version are answered while the command line is read,
// before the toolkit looks for a display; everything else is left alone.
void answerInformationOptions(int argc, char** argv)
{
    GOptionEntry entries[] = {
        {"help", 'h', G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK,
         reinterpret_cast<gpointer>(printHelp), nullptr, nullptr},
        {"version", 0, G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK,
         reinterpret_cast<gpointer>(printVersion), nullptr, nullptr},
        {},
    };
    GOptionContext* context = g_option_context_new(nullptr);
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_set_ignore_unknown_options(context, TRUE);
    g_option_context_add_main_entries(context, entries, nullptr);
    // Parsing takes out what it reads: it gets a copy of the arguments.
    std::vector<char*> copy(argv, argv + argc);
    int count = argc;
    char** arguments = copy.data();
    g_option_context_parse(context, &count, &arguments, nullptr);
    g_option_context_free(context);
}

} // namespace

int runWindow(int argc, char** argv)
{
    // The locale is set category by category, so that one missing category
    // does not take the others with it; the toolkit would set all at once.
    keepLargeBlocksMapped();
    useEnvironmentLocale();
    gtk_disable_setlocale();
    useCatalogue(catalogueFolder());
    answerInformationOptions(argc, argv);
    // The command line is not handed to the toolkit.
    int toolkitArgc = 0;
    char** toolkitArgv = nullptr;
    Gtk::Main kit(toolkitArgc, toolkitArgv);

    MainWindow window;
    kit.run();
    return 0;
}

#include "main_class.h"

#include "main_window.h"

#include "calc/catalogue.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <malloc.h>

void MainClass::keepLargeBlocksMapped()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

int MainClass::Main(int, char**)
{
    // The locale is set category by category, so that one missing category
    // does not take the others with it; the toolkit would set all at once.
    keepLargeBlocksMapped();
    useEnvironmentLocale();
    gtk_disable_setlocale();
    // The command line is not handed to the toolkit.
    int argc = 0;
    char** argv = nullptr;
    Gtk::Main kit(argc, argv);
    useCatalogue(catalogueFolder());

    MainWindow window;
    window.show();
    kit.run();
    return 0;
}

#include "main_class.h"

#include "main_window.h"

#include "calc/catalogue.h"

#include <gtkmm/main.h>

int MainClass::Main(int, char**)
{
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

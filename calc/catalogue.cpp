#include "catalogue.h"

#include <clocale>
#include <filesystem>
#include <libintl.h>
#include <system_error>

std::string catalogueFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "";
    const std::filesystem::path folder = program.parent_path();
    if (folder == VARNOLT_BUILD_DIR)
        return (folder / "locale").string();
    return (folder / VARNOLT_LOCALE_FROM_BIN).lexically_normal().string();
}

void useCatalogue(const std::string& folder)
{
    bindtextdomain("varnolt", folder.c_str());
    bind_textdomain_codeset("varnolt", "UTF-8");
    textdomain("varnolt");
}

void useEnvironmentLocale()
{
    // setlocale(LC_ALL, "") changes nothing at all when one category is
    // missing.
    for (int category : {LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES,
                         LC_PAPER, LC_NAME, LC_ADDRESS, LC_TELEPHONE, LC_MEASUREMENT,
                         LC_IDENTIFICATION})
        if (!std::setlocale(category, ""))
            std::setlocale(category, "C");
}

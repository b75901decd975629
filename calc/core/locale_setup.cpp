#include "calc/core/locale_setup.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <libintl.h>
#include <sys/stat.h>
#include <system_error>

namespace {

// A folder the programs read their texts from must not be open to others'
// writing: anyone could put a catalogue there.
bool trusted(const std::filesystem::path& folder)
{
    struct stat status {};
    return stat(folder.c_str(), &status) == 0 && !(status.st_mode & S_IWOTH);
}

// LANGUAGE with the entries left out that would lead gettext out of the
// catalogue folder ("../x", "/tmp/x", ".."): a language is a name.
std::string languagesWithoutPaths(const std::string& languages)
{
    std::string kept;
    std::size_t start = 0;
    while (start <= languages.size()) {
        std::size_t end = languages.find(':', start);
        if (end == std::string::npos)
            end = languages.size();
        const std::string entry = languages.substr(start, end - start);
        if (!entry.empty() && entry.find('/') == std::string::npos && entry != "." && entry != "..")
            kept += (kept.empty() ? "" : ":") + entry;
        start = end + 1;
    }
    return kept;
}

} // namespace

std::string catalogueFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "";
    const std::filesystem::path folder = program.parent_path();
    // The build tree's programs lie beside its cache and its catalogues.
    const std::filesystem::path catalogues =
        std::filesystem::exists(folder / "CMakeCache.txt", error)
            ? folder / "locale"
            : (folder / VARNOLT_LOCALE_FROM_BIN).lexically_normal();
    if (!trusted(folder) || !trusted(catalogues))
        return "";
    return catalogues.string();
}

void useCatalogue(const std::string& folder)
{
    if (const char* languages = std::getenv("LANGUAGE"))
        setenv("LANGUAGE", languagesWithoutPaths(languages).c_str(), 1);
    if (folder.empty())
        return;  // the texts as written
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

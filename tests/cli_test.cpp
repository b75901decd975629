// varnolt-calc as a process: its output against the core's own searches,
// its exit statuses and messages, its locales.

#include "calc/can/bus.h"
#include "calc/can/choice.h"
#include "calc/can/controller.h"
#include "calc/can/controller_text.h"
#include "calc/can/fd.h"
#include "calc/can/search.h"
#include "calc/can/table.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/code/c_text.h"
#include "calc/core/result_order.h"
#include "calc/core/text_format.h"
#include "calc/network/fd_plan.h"
#include "calc/network/plan.h"
#include "calc/proof/model.h"
#include "calc/proof/text.h"
#include "calc/uart/search.h"
#include "calc/uart/table.h"
#include "calc/uart/text.h"
#include "read_all.h"
#include "varnolt_version.h"

#include "own_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs varnolt-calc with the arguments under the given environment
// additions ("NAME=value"); the rest of the environment is the test's.
// With outputFile, standard output goes to that file instead of a pipe
// (kClosedOutput: it is closed); program runs another copy of the tool.
constexpr const char* kClosedOutput = "";
Result run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
           const char* outputFile = nullptr, const char* program = VARNOLT_CALC)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe");
    // The error pipe is small: read it after stdout, which can be large.
    const pid_t pid = fork();
    if (pid == 0) {
        if (outputFile == kClosedOutput)
            close(1);
        else
            dup2(outputFile ? open(outputFile, O_WRONLY) : out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        unsetenv("LANGUAGE");
        setenv("LC_ALL", "C", 1);
        for (const std::string& assignment : env)
            putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Result result{};
    result.out = readAll(out[0]);
    result.err = readAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, separator))
        cells.push_back(cell);
    if (!line.empty() && line.back() == separator)
        cells.push_back("");
    return cells;
}

// The header line of csv output, without its CR.
std::string headerOf(const std::vector<std::string>& shown)
{
    return shown.at(0).substr(0, shown[0].size() - 1);
}

// A csv record's cells by the keys of the header line (both without their
// CR), so that a test names the column it reads.
std::map<std::string, std::string> byKey(const std::string& header, const std::string& record)
{
    const std::vector<std::string> keys = split(header, ','), cells = split(record, ',');
    std::map<std::string, std::string> named;
    for (std::size_t i = 0; i < keys.size() && i < cells.size(); ++i)
        named[keys[i]] = cells[i];
    return named;
}

TEST(Cli, CsvHoldsTheCoresRowsExactly)
{
    const struct {
        double fcpu, can;
        const char *fcpuText, *canText;
        std::vector<std::string> overrides;
        int sjw;           // -1: each row's own
        int oversampling;  // -1: each row's own
    } cases[] = {
        {16000000, 500, "16000000", "500", {}, -1, -1},
        {16000000, 125, "16000000", "125", {}, -1, -1},
        {-16000000, -500, "-16000000", "-500", {}, -1, -1},
        {12000000, 333.3, "12000000", "333.3", {"--sjw", "2", "--no-oversampling"}, 2, 0},
        // Three samples for every row: the BRP 0 rows have no bytes then.
        {16000000, 1000, "16000000", "1000", {"--oversampling"}, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fcpuText << " / " << c.canText);
        std::vector<std::string> args{"can", c.fcpuText, c.canText, "--format", "csv"};
        args.insert(args.end(), c.overrides.begin(), c.overrides.end());
        const Result result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::vector<CanRow> rows = searchCan(ownCanFamily(), c.fcpu, c.can);
        orderByError(rows);
        const std::ptrdiff_t recommended = recommendedCanRow(rows, c.can);
        const std::vector<std::string> shown = lines(result.out);
        ASSERT_EQ(shown.size(), rows.size() + 1);
        EXPECT_EQ(shown[0], "brp,prs,phs1,phs2,rate_kbit,error_percent,sample_point_percent,"
                            "max_bus_length_m,encodable,recommended,sjw,smp,tolerance_percent,"
                            "suits_bus,canbt1,canbt2,canbt3\r");
        int withoutBytes = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(shown[i + 1].back(), '\r') << "RFC 4180 records end in CRLF";
            const std::string record = shown[i + 1].substr(0, shown[i + 1].size() - 1);
            ASSERT_EQ(split(record, ',').size(), 17u) << shown[i + 1];
            const std::map<std::string, std::string> cells = byKey(headerOf(shown), record);
            const auto number = [&](const char* key) { return std::strtod(cells.at(key).c_str(), nullptr); };
            const CanRow& row = rows[i];
            EXPECT_EQ(std::stoi(cells.at("brp")), brpOf(row));
            EXPECT_EQ(std::stoi(cells.at("phs2")), phs2Of(row));
            EXPECT_EQ(number("rate_kbit"), row.rate) << cells.at("rate_kbit");
            EXPECT_EQ(number("error_percent"), row.error) << cells.at("error_percent");
            EXPECT_EQ(number("sample_point_percent"), row.samplePoint);
            EXPECT_EQ(number("max_bus_length_m"), canMaxBusLength(row.timing, c.fcpu, kDefaultNodeDelayNs));
            const int sjw = c.sjw >= 0 ? c.sjw : lengthFieldValue(row.timing.sjw);
            const bool oversampling =
                c.oversampling >= 0 ? c.oversampling == 1 : familyRowThreeSamples(ownCanFamily(), row.timing.quantumPeriods, c.can);
            // The recommended row under overrides: a table of worked rows
            // below.
            if (c.sjw < 0 && c.oversampling < 0) {
                EXPECT_EQ(cells.at("recommended"), std::ptrdiff_t(i) == recommended ? "1" : "0");
            }
            EXPECT_EQ(std::stoi(cells.at("sjw")), sjw);
            EXPECT_EQ(std::stoi(cells.at("smp")), oversampling ? 1 : 0);
            CanTiming taken = row.timing;
            taken.sjw = fieldLength(sjw);
            taken.threeSamples = oversampling;
            EXPECT_EQ(number("tolerance_percent"), canTolerancePercent(taken));
            // Whether it suits the bus, and, asked or not, its rate error
            // is within its tolerance: 16 MHz / 500, BRP 2 (3.03 % beyond
            // 1.44 %) does not.
            EXPECT_EQ(cells.at("suits_bus"),
                      canSuitsBus(row, c.fcpu, c.can, {}) && canWithinTolerance(withSjw(row, sjw), c.fcpu, c.can, {}) ? "1"
                                                                                                         : "0");
            if (c.fcpu == 16e6 && c.can == 500 && brpOf(row) == 2 && c.sjw < 0) {
                EXPECT_EQ(cells.at("suits_bus"), "0");
            }
            // Bytes exactly where the window's message line would be empty.
            const bool encodable = canRegisterMessage(familyTimingFault(ownCanFamily(), taken)).empty();
            withoutBytes += !encodable;
            EXPECT_EQ(cells.at("encodable"), encodable ? "1" : "0");
            const std::vector<std::uint32_t> registers = encodeFamilyTiming(ownCanFamily(), taken).values;
            EXPECT_EQ(cells.at("canbt1"), encodable ? toHex(int(registers[0])) : "");
            EXPECT_EQ(cells.at("canbt3"), encodable ? toHex(int(registers[2])) : "");
        }
        if (c.oversampling == 1) {
            EXPECT_EQ(withoutBytes, 25) << "the BRP 0 rows";
        }
        // Two rows worked out by hand: the one to use, 2 tq of phase 2
        // against 2 tq of SJW, 2 / (2 (13 * 16 - 2)) = 0.485 %; and the
        // 3 % row that talks only to nodes of its own clock.
        if (c.fcpu == 16e6 && c.can == 500) {
            EXPECT_NE(std::find(shown.begin(), shown.end(),
                                "1,7,4,1,500,0,87.5,70,1,1,1,0,0.48543689320388345,1,0x02,0x2E,0x18\r"),
                      shown.end());
            EXPECT_NE(std::find(shown.begin(), shown.end(),
                                "2,1,3,3,484.84848484848487,3.0303030303030312,63.636363636363633,7.5,1,0,3,0,"
                                "1.4388489208633095,0,0x04,0x62,0x36\r"),
                      shown.end());
        }
    }
}

// The row csv and json mark recommended is the one --best gives for the
// same options: worked out by hand.
TEST(Cli, TheRecommendedRowIsTheBestOneForTheOptions)
{
    const struct {
        std::vector<std::string> args;
        const char* recommended;  // its first cells; none for nullptr
    } cases[] = {
        {{"can", "16000000", "500"}, "1,7,4,1,"},
        // SJW 4 tq needs PHS2 3: 75 % rather than 87.5 %.
        {{"can", "16000000", "500", "--sjw", "3"}, "1,6,3,3,"},
        {{"can", "16000000", "125", "--no-oversampling"}, "7,7,4,1,"},
        // Only BRP 0 reaches 1000 kbit/s at 8 MHz: none samples three times.
        {{"can", "8000000", "1000", "--oversampling"}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> csv = c.args, best = c.args;
        csv.insert(csv.end(), {"--format", "csv"});
        best.insert(best.end(), {"--format", "csv", "--best"});
        const Result all = run(csv), chosen = run(best);
        ASSERT_EQ(all.status, 0) << all.err;
        std::vector<std::string> marked;
        for (const std::string& line : lines(all.out))
            if (split(line, ',').size() > 9 && split(line, ',')[9] == "1")
                marked.push_back(line);
        if (!c.recommended) {
            EXPECT_TRUE(marked.empty()) << c.args.back();
            EXPECT_EQ(chosen.status, 1);
            continue;
        }
        ASSERT_EQ(marked.size(), 1u) << c.args.back();
        EXPECT_EQ(marked[0].rfind(c.recommended, 0), 0u) << marked[0];
        EXPECT_EQ(lines(chosen.out).at(1), marked[0]);
    }
}

TEST(Cli, SettingsWithTheSameDividerKeepTheirSearchOrder)
{
    // 16 MHz / 500 kbit/s: 27 exact settings, in BRP, PRS, PHS1, PHS2 order.
    const std::vector<std::string> shown =
        lines(run({"can", "16000000", "500", "--format", "csv"}).out);
    std::vector<std::string> exact;
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (split(shown[i], ',')[5] == "0")
            exact.push_back(shown[i].substr(0, shown[i].find(",500")));
    ASSERT_EQ(exact.size(), 27u);
    EXPECT_TRUE(std::is_sorted(exact.begin(), exact.end(), [](const auto& a, const auto& b) {
        const auto x = split(a, ','), y = split(b, ',');
        return std::vector<int>{std::stoi(x[0]), std::stoi(x[1]), std::stoi(x[2]), std::stoi(x[3])}
               < std::vector<int>{std::stoi(y[0]), std::stoi(y[1]), std::stoi(y[2]),
                                  std::stoi(y[3])};
    }));
}

TEST(Cli, TextIsTheWindowsTableAndJsonItsNumbers)
{
    Result result = run({"uart", "16000000", "9600"});
    ASSERT_EQ(result.status, 0);
    std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), 814u);
    EXPECT_EQ(shown[0], "BTR\tBRR\tBAUD\tFehler[%]\tToleranz[%]");
    EXPECT_EQ(shown[1], "1\t1583\t10101.010101\t-5.218855\t0.000000");  // as Ctrl+C copies it

    result = run({"uart", "16000000", "9600", "--best", "--format", "json"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "[\n  {\"btr\": 49, \"brr\": 33, \"rate\": 9603.8415366146455, "
                          "\"error_percent\": -0.040016006402552762, "
                          "\"tolerance_percent\": 1.875, \"partner\": \"16\", \"partner_accuracy_percent\": null, \"suits\": true, "
                          "\"recommended\": true}\n]\n");

    result = run({"can", "16000000", "1000", "--best", "--format", "json"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "[\n  {\"brp\": 0, \"prs\": 6, \"phs1\": 3, \"phs2\": 3, \"rate_kbit\": 1000, "
              "\"error_percent\": 0, \"sample_point_percent\": 75, \"max_bus_length_m\": 13.75, "
              "\"encodable\": true, \"recommended\": true, \"sjw\": 3, \"smp\": 0, "
              "\"tolerance_percent\": 0.98039215686274506, \"suits_bus\": true, \"canbt1\": 0, "
              "\"canbt2\": 108, \"canbt3\": 54}\n]\n");

    // Every candidate, BTR 0 with an infinite rate: JSON has no infinity.
    result = run({"uart", "-16000000", "-9600", "--format", "json"});
    ASSERT_EQ(result.status, 0);
    shown = lines(result.out);
    ASSERT_EQ(shown.size(), 262144u + 2);
    EXPECT_EQ(shown[1], "  {\"btr\": 0, \"brr\": 0, \"rate\": null, \"error_percent\": null, "
                        "\"tolerance_percent\": 0, \"partner\": \"16\", \"partner_accuracy_percent\": null, \"suits\": false, "
              "\"recommended\": false},");

    // --best: the window's row, then its bytes, SJW and sampling.
    result = run({"can", "16000000", "500", "--best"});
    EXPECT_EQ(result.out, "BRP\tPRS\tPHS1\tPHS2\tBAUD\tFehler[%]\tAbtastpunkt[%]\tmax. Buslänge[m]\n"
                          "1\t7\t4\t1\t500.000000\t0.000000\t87.500000\t70.0\n"
                          "CANBT1 0x02 · CANBT2 0x2E · CANBT3 0x18 · SJW 2 tq · einfach abgetastet\n");
}

TEST(Cli, CWritesTheRecommendedSettingAsTheWindowCopiesIt)
{
    Result result = run({"can", "16000000", "500", "--format", "c"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "/* 16000000 Hz, 500 kbit/s, Abtastpunkt 87.5 %, 16 tq, SJW 2 tq, "
                          "einfach abgetastet */\nCANBT1 = 0x02;\nCANBT2 = 0x2E;\nCANBT3 = 0x18;\n");
    result = run({"can", "16000000", "125", "--format", "c"});
    EXPECT_EQ(result.out, "/* 16000000 Hz, 125 kbit/s, Abtastpunkt 87.5 %, 16 tq, SJW 2 tq, "
                          "dreifach abgetastet */\nCANBT1 = 0x0E;\nCANBT2 = 0x2E;\nCANBT3 = 0x19;\n");
    // An SJW or sampling mode asked for chooses among the rows that take
    // it, their tolerance at that SJW, and says what it costs.
    result = run({"can", "16000000", "1000", "--format", "c", "--sjw", "1"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "/* 16000000 Hz, 1000 kbit/s, Abtastpunkt 75.0 %, 8 tq, SJW 2 tq, "
                          "einfach abgetastet */\nCANBT1 = 0x02;\nCANBT2 = 0x24;\nCANBT3 = 0x12;\n");
    for (const char* format : {"c", "h", "text"}) {
        SCOPED_TRACE(format);
        result = run({"can", "16000000", "500", "--format", format, "--best", "--sjw", "3"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "varnolt-calc: Abtastpunkt 75.0 % statt 87.5 %, damit die Vorgabe passt\n");
        EXPECT_NE(result.out.find(*format == 'c' ? "CANBT2 = 0x6C;\nCANBT3 = 0x36;"
                                  : *format == 'h' ? "CANBT3_VALUE 0x36"
                                                   : "1\t6\t3\t3\t500.000000"),
                  std::string::npos)
            << result.out;
        // Where no row takes it: exit 1, saying so.
        result = run({"can", "8000000", "1000", "--format", format, "--best", "--oversampling"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "varnolt-calc: Keine Einstellung nimmt dreifache Abtastung\n");
    }
    // csv and json apply the override to every row, as the window does.
    result = run({"can", "16000000", "500", "--format", "csv", "--sjw", "3"});
    EXPECT_NE(result.out.find("\r\n1,7,4,1,500,"), std::string::npos);
}

TEST(Cli, APrescribedSamplePointDirectsOrBoundsTheChoice)
{
    // A target, then a window, in C notation; the comment names a window.
    Result result = run({"can", "16000000", "500", "--sample-point", "75", "--best"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(lines(result.out)[1], "1\t6\t3\t3\t500.000000\t0.000000\t75.000000\t57.5");
    result = run({"can", "16000000", "500", "--sample-point", "80-85", "--format", "h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("/* 16000000 Hz, 500 kbit/s, Abtastpunkt 81.3 %, 16 tq, SJW 3 tq, einfach abgetastet, "
                               "Abtastpunkt-Vorgabe 80–85 % */\n",
                               0),
              0u)
        << result.out;
    // Outside the window: suits_bus 0, and with no row inside nothing to take.
    result = run({"can", "16000000", "500", "--sample-point", "80-85", "--format", "csv"});
    EXPECT_NE(result.out.find("\r\n1,7,4,1,500,0,87.5,70,1,0,1,0,0.48543689320388345,0,"), std::string::npos)
        << result.out;
    result = run({"can", "4000000", "500", "--sample-point", "80-85", "--format", "c"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "varnolt-calc: Keine Einstellung mit Abtastpunkt 80–85 %: nächster 75.0 %\n");
    // Bytes read back outside it are warned of.
    EXPECT_EQ(run({"decode", "16000000", "0x02", "0x2E", "0x18", "--sample-point", "80-85"}).err,
              "varnolt-calc: Abtastpunkt 87.5 % außerhalb der Vorgabe 80–85 %\n");
    const struct {
        const char* value;
        const char* err;
    } wrong[] = {
        {"85-80", "Abtastpunkt: das untere Ende zuerst"},
        {"40", "Abtastpunkt: von 50 bis 100 % erwartet"},
        {"87,5", "Abtastpunkt: eine Zahl oder zwei mit Strich erwartet, z. B. 87.5 oder 80-85"},
    };
    for (const auto& c : wrong) {
        result = run({"can", "16000000", "500", "--sample-point", c.value});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, std::string("varnolt-calc: --sample-point ") + c.value + ": " + c.err + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(Cli, WarnsOfARateErrorTheBusWillNotTake)
{
    for (const char* format : {"c", "h", "csv"}) {
        const Result result = run({"can", "14745600", "250", "--best", "--format", format});
        EXPECT_EQ(result.status, 0) << format;
        EXPECT_NE(result.out, "") << format;
        EXPECT_EQ(result.err, "varnolt-calc: Ratenfehler größer als die Oszillatortoleranz: nur "
                              "mit Knoten desselben Takts\n")
            << format;
    }
    // The whole table is no choice, so nothing to warn of.
    EXPECT_EQ(run({"can", "14745600", "250", "--format", "csv"}).err, "");
}

TEST(Cli, TheBusNarrowsTheChoiceOrStopsTheBuild)
{
    // The same choice as the core's, the bus length in the comment line.
    Result result = run({"can", "16000000", "1000", "--bus-length", "15", "--format", "c"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "/* 16000000 Hz, 1000 kbit/s, Abtastpunkt 81.3 %, 16 tq, SJW 3 tq, "
                          "einfach abgetastet, Bus 15 m, bis 20.0 m bei 150 ns je Knoten */\n"
                          "CANBT1 = 0x00;\nCANBT2 = 0x4E;\nCANBT3 = 0x26;\n");
    const BusInputs accurate{std::nullopt, 150, 0.6, std::nullopt};
    const SearchTable<CanRow> table = canTable(ownCanFamily(), 16e6, 500, accurate);
    result = run({"can", "16000000", "500", "--clock-accuracy=0.6", "--format", "csv"});
    const std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), table.rows.size() + 1);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const std::string record = shown[i + 1].substr(0, shown[i + 1].size() - 1);
        const std::map<std::string, std::string> cells = byKey(headerOf(shown), record);
        EXPECT_EQ(cells.at("suits_bus"), table.rows[i].suitsBus ? "1" : "0") << shown[i + 1];
        EXPECT_EQ(cells.at("recommended"), std::ptrdiff_t(i) == table.opening ? "1" : "0") << shown[i + 1];
    }
    result = run({"can", "16000000", "500", "--node-delay", "100", "--best", "--format", "json"});
    EXPECT_NE(result.out.find("\"max_bus_length_m\": 80,"), std::string::npos) << result.out;

    // No row suits: nothing for --best, c and h, and the window's line.
    for (const char* format : {"c", "h", "text"}) {
        result = run({"can", "16000000", "500", "--bus-length", "100", "--best", "--format", format});
        EXPECT_EQ(result.status, 1) << format;
        EXPECT_EQ(result.out, "") << format;
        EXPECT_EQ(result.err, "varnolt-calc: Keine Einstellung für 100 m: höchstens 70 m bei "
                              "500 kbit/s; 100 m erreicht 250 kbit/s\n")
            << format;
    }
    // A refusal never reads as if it were met: what exists rounded down,
    // what was asked with the digits that tell it apart.
    for (const auto& [args, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--clock-accuracy", "1.2501"}, "Keine Einstellung für ±1.2501 % Taktgenauigkeit: höchstens ±1.25 %"},
             {{"--bus-length", "70.0001"},
              "Keine Einstellung für 70.0001 m: höchstens 70 m bei 500 kbit/s; 70.0001 m erreicht 250 kbit/s"},
         }) {
        std::vector<std::string> call{"can", "16000000", "500", "--best"};
        call.insert(call.end(), args.begin(), args.end());
        result = run(call);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "varnolt-calc: " + err + "\n");
    }
    // A setting that covers no bus says so, and still is one.
    result = run({"can", "10000000", "1000", "--format", "h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "varnolt-calc: deckt bei 150 ns je Knoten keinen Bus ab\n");
    EXPECT_EQ(result.out.rfind("/* Warnung: deckt bei 150 ns je Knoten keinen Bus ab */\n", 0), 0u) << result.out;
    // The whole table still lists every row, with suits_bus 0.
    result = run({"can", "16000000", "500", "--clock-accuracy", "1.5", "--format", "csv"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find(",1,0x"), std::string::npos) << "no row suits ±1.5 %";

    const struct {
        std::vector<std::string> args;
        const char* err;
    } wrong[] = {
        {{"can", "16000000", "500", "--bus-length", "-3"}, "varnolt-calc: --bus-length -3: keine Zahl ab 0\n"},
        {{"can", "16000000", "500", "--node-delay=fast"},
         "varnolt-calc: --node-delay \"fast\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n"},
        {{"can", "16000000", "500", "--clock-accuracy", "inf"}, "varnolt-calc: --clock-accuracy inf: keine Zahl ab 0\n"},
        {{"uart", "16000000", "9600", "--bus-length", "3"},
         "varnolt-calc: --bus-length gilt nicht für uart\n"},
        {{"uart", "16000000", "9600", "--node-delay", "3"},
         "varnolt-calc: --node-delay gilt nicht für uart\n"},
    };
    for (const auto& c : wrong) {
        result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, c.err);
    }
}

// A header file that includes the output, compiled by the C compiler.
void expectCompiles(const std::string& header, const std::string& use)
{
    char folder[] = "/tmp/varnolt-header-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string dir = folder;
    FILE* file = std::fopen((dir + "/can_timing.h").c_str(), "w");
    std::fputs(header.c_str(), file);
    std::fclose(file);
    file = std::fopen((dir + "/use.c").c_str(), "w");
    std::fprintf(file, "#include \"can_timing.h\"\n#include \"can_timing.h\"\n%s\n", use.c_str());
    std::fclose(file);
    const std::string command = "cc -Wall -Werror -c -o " + dir + "/use.o " + dir + "/use.c";
    EXPECT_EQ(std::system(command.c_str()), 0) << header;
    std::filesystem::remove_all(dir);
}

// What each register of the family holds after the code ran in a
// firmware, the header included above it, over registers that held every
// bit, so that a bit the code clears shows.
std::vector<std::uint32_t> registersAfter(const std::vector<FamilyRegister>& registers, const std::string& header,
                                          const std::string& code)
{
    std::string source = "#include <stdio.h>\n" + header;
    for (const FamilyRegister& reg : registers)
        source += std::string(reg.width == 8 ? "unsigned char " : reg.width == 16 ? "unsigned short " : "unsigned long ")
                  + reg.name + " = " + (reg.width == 32 ? "0xFFFFFFFFUL" : reg.width == 16 ? "0xFFFF" : "0xFF") + ";\n";
    source += "int main(void)\n{\n" + code;
    for (const FamilyRegister& reg : registers)
        source += std::string("    printf(\"%lx\\n\", (unsigned long)") + reg.name + ");\n";
    source += "    return 0;\n}\n";
    char folder[] = "/tmp/varnolt-firmware-XXXXXX";
    EXPECT_TRUE(mkdtemp(folder));
    const std::string dir = folder;
    FILE* file = std::fopen((dir + "/firmware.c").c_str(), "w");
    std::fputs(source.c_str(), file);
    std::fclose(file);
    const std::string command = "cc -Wall -Wextra -Werror -o " + dir + "/firmware " + dir + "/firmware.c && " + dir
                                + "/firmware > " + dir + "/printed";
    EXPECT_EQ(std::system(command.c_str()), 0) << source;
    std::vector<std::uint32_t> after;
    if (FILE* in = std::fopen((dir + "/printed").c_str(), "r")) {
        for (unsigned long value; std::fscanf(in, "%lx", &value) == 1;)
            after.push_back(std::uint32_t(value));
        std::fclose(in);
    }
    std::filesystem::remove_all(dir);
    return after;
}

// A header's values merged into the registers as its masks say, all of a
// register that leaves no bits to the firmware.
std::string headerUse(const CanFamily& family, const std::vector<FamilyRegister>& registers, const std::string& prefix)
{
    std::string code;
    for (std::size_t reg = 0; reg < registers.size(); ++reg) {
        const std::string name = registers[reg].name, defined = prefix + "_" + name;
        code += familyLeavesBits(family, int(reg))
                    ? "    " + name + " = (" + name + " & ~" + defined + "_TIMING_MASK) | " + defined + "_VALUE;\n"
                    : "    " + name + " = " + defined + "_VALUE;\n";
    }
    return code;
}

// Generated code over registers that hold the firmware's bits (mode bits,
// wake-up filters, reserved bits), as C statements and as a header, for
// every family: the firmware's bits stay, the timing fields take the values
// handed out; and values typed with such bits, for a fixed node or to read
// back, hand on their timing fields alone.
TEST(Cli, GeneratedCodeKeepsTheFirmwaresBits)
{
    const auto expectKept = [](const CanFamily& family, const std::vector<std::uint32_t>& after,
                               const std::vector<std::uint32_t>& timing, const std::string& what) {
        ASSERT_EQ(after.size(), family.registers.size()) << what;
        const std::vector<std::uint32_t> masks = familyTimingMasks(family);
        for (std::size_t reg = 0; reg < after.size(); ++reg) {
            const std::uint32_t all = std::uint32_t((std::uint64_t{1} << family.registers[reg].width) - 1);
            const std::uint32_t firmware = familyLeavesBits(family, int(reg)) ? all & ~masks[reg] : 0;
            EXPECT_EQ(after[reg] & ~masks[reg], firmware) << what << " " << family.registers[reg].name;
            EXPECT_EQ(after[reg] & masks[reg], timing[reg]) << what << " " << family.registers[reg].name;
        }
    };
    for (const CanFamily& family : canFamilies()) {
        const std::vector<std::string> call = {"can", "16000000", "500", "--controller", family.name, "--format"};
        std::vector<std::string> code = call, header = call;
        code.push_back("c");
        header.insert(header.end(), {"h", "--name", "P"});
        const Result c = run(code), h = run(header);
        ASSERT_EQ(c.status, 0) << family.name << c.err;
        ASSERT_EQ(h.status, 0) << family.name << h.err;
        const SearchTable<CanRow> table = canTable(family, 16e6, 500, {});
        ASSERT_GE(table.opening, 0) << family.name;
        const std::vector<std::uint32_t> timing = encodeFamilyTiming(family, table.rows[table.opening].timing).values;
        if (family.registerStem) {
            // Every bit a field or reserved as 0: each byte assigned whole.
            expectKept(family, registersAfter(family.registers, "", c.out), timing, "canbt c");
            continue;
        }
        expectKept(family, registersAfter(family.registers, "", c.out), timing, std::string(family.name) + " c");
        expectKept(family, registersAfter(family.registers, h.out, headerUse(family, family.registers, "P")), timing,
                   std::string(family.name) + " h");
    }
    const struct {
        const char* family;
        const char* clock;
        std::vector<std::string> values;
    } typed[] = {
        {"flexcan", "40000000", {"0x0431200D"}},         // listen-only (LOM) and CLK_SRC
        {"bxcan", "36000000", {"0xC0140008"}},           // silent (SILM) and loopback (LBKM)
        {"mcp2515", "16000000", {"0x00", "0xB5", "0xC1"}},  // SOF and WAKFIL in CNF3
        {"c_can", "16000000", {"0x9C41", "0xFFF0"}},     // the reserved bits of BTR and BRPE
    };
    for (const auto& t : typed) {
        const CanFamily& family = *findCanFamily(t.family);
        std::vector<std::uint32_t> values;
        std::string joined;
        for (const std::string& value : t.values) {
            values.push_back(std::uint32_t(std::stoul(value, nullptr, 16)));
            joined += (joined.empty() ? "" : ",") + value;
        }
        const std::vector<std::uint32_t> timing = familyTimingValues(family, values);
        ASSERT_NE(timing, values) << t.family << ": the values hold firmware bits";
        const CanDecoded decoded = decodeFamilyRegisters(family, values);
        ASSERT_TRUE(decoded.timing) << t.family;
        const std::string rate = shortestNumberC(canRateKbit(*decoded.timing, std::stod(t.clock)));
        const std::string node = std::string("p=") + t.clock + "@" + t.family + "=" + joined;
        std::vector<std::string> decode = {"decode", "--controller", t.family, t.clock};
        decode.insert(decode.end(), t.values.begin(), t.values.end());
        for (const std::vector<std::string>& call : {std::vector<std::string>{"network", rate, "--node", node}, decode}) {
            std::vector<std::string> code = call, header = call;
            code.insert(code.end(), {"--format", "c"});
            header.insert(header.end(), {"--format", "h"});
            if (call[0] == "decode")
                header.insert(header.end(), {"--name", "P"});
            const Result c = run(code), h = run(header);
            ASSERT_NE(c.out, "") << node << c.err;
            ASSERT_NE(h.out, "") << node << h.err;
            expectKept(family, registersAfter(family.registers, "", c.out), timing, call[0] + " " + node + " c");
            expectKept(family, registersAfter(family.registers, h.out, headerUse(family, family.registers, "P")), timing,
                       call[0] + " " + node + " h");
        }
    }
}

// An FD controller's setting: both phases, every register with its mask
// over registers that hold the firmware's bits, the pair as one record,
// read back as it was handed out.
TEST(Cli, CanFdHandsOutBothPhasesAndEveryRegister)
{
    for (const char* name : {"m_can", "mcp2518fd", "flexcan_fd"}) {
        SCOPED_TRACE(name);
        const CanFamily& family = *findCanFamily(name);
        const std::vector<FamilyRegister> registers = familyFdRegisters(family);
        const std::vector<std::string> call = {"can", "40000000", "500", "--controller", name, "--data-rate", "2000"};
        std::vector<std::string> code = call, header = call;
        code.insert(code.end(), {"--format", "c"});
        header.insert(header.end(), {"--format", "h", "--name", "P"});
        const Result c = run(code), h = run(header);
        ASSERT_EQ(c.status, 0) << c.err;
        ASSERT_EQ(h.status, 0) << h.err;
        EXPECT_NE(c.out.find(family.fd->isoBit), std::string::npos) << c.out;
        const CanFdTable table = canFdTable(family, 40e6, 500, {}, {2000, std::nullopt});
        const std::vector<std::uint32_t> values =
            encodeFamilyFd(family, canFdTimingOf(table.arbitration[table.arbitrationChosen], table.data[table.dataChosen]))
                .values;
        const std::vector<std::uint32_t> masks = familyFdMasks(family);
        for (const auto& [what, after] : {std::pair{"c", registersAfter(registers, "", c.out)},
                                          {"h", registersAfter(registers, h.out, headerUse(family, registers, "P"))}}) {
            ASSERT_EQ(after.size(), registers.size()) << what;
            for (std::size_t reg = 0; reg < after.size(); ++reg) {
                EXPECT_EQ(after[reg] & ~masks[reg], ~masks[reg]) << what << " " << registers[reg].name;
                EXPECT_EQ(after[reg] & masks[reg], values[reg]) << what << " " << registers[reg].name;
            }
        }
        // The pair as one record, and read back to the same record but the
        // errors, which values read back have none of.
        std::vector<std::string> best = call;
        best.insert(best.end(), {"--best", "--format", "json"});
        const Result pair = run(best);
        ASSERT_EQ(pair.status, 0) << pair.err;
        std::vector<std::string> decode = {"decode", "40000000", "--controller", name, "--format", "json"};
        std::string joined;
        for (std::size_t reg = 0; reg < values.size(); ++reg) {
            decode.push_back(std::to_string(values[reg]));
            joined += (joined.empty() ? "" : " ") + std::string(registers[reg].name) + "="
                      + familyValueHex(family, int(reg), values[reg]);
        }
        EXPECT_NE(pair.out.find("\"registers\": \"" + joined + "\""), std::string::npos) << pair.out;
        EXPECT_NE(pair.out.find("\"tdc\": true, \"tdco\": 16, \"tolerance_percent\": 0.78125, \"tolerance_condition\": 2"),
                  std::string::npos)
            << pair.out;
        const Result back = run(decode);
        ASSERT_EQ(back.status, 0) << back.err;
        std::string expected = pair.out;
        for (const char* key : {"\"error_percent\": 0,", "\"data_error_percent\": 0,"})
            expected.replace(expected.find(key), std::strlen(key), std::string(key).replace(std::strlen(key) - 2, 1, "null"));
        EXPECT_EQ(back.out, expected);
    }
    // A data sample point prescribed; a classic call of an FD family is its
    // arbitration register alone.
    const Result late = run({"can", "40000000", "500", "--controller", "m_can", "--data-rate", "2000",
                             "--data-sample-point", "70", "--best", "--format", "csv"});
    ASSERT_EQ(late.status, 0) << late.err;
    EXPECT_NE(late.out.find(",2000,0,70,1,"), std::string::npos) << late.out;
    const Result classic = run({"can", "40000000", "500", "--controller", "m_can", "--best", "--format", "csv"});
    EXPECT_NE(classic.out.find("NBTP=0x"), std::string::npos);
    EXPECT_EQ(classic.out.find("DBTP"), std::string::npos);

    const struct {
        std::vector<std::string> args;
        const char* line;
    } wrong[] = {
        {{"can", "40000000", "500", "--data-rate", "2000"},
         "--data-rate: canbt kann kein CAN FD; CAN FD können m_can, mcp2518fd, flexcan_fd"},
        {{"can", "40000000", "500", "--controller", "m_can", "--data-rate", "250"},
         "--data-rate 250: mindestens die Bitrate der Arbitrationsphase, 500 kbit/s"},
        {{"can", "40000000", "500", "--controller", "m_can", "--data-sample-point", "70"},
         "--data-sample-point nur mit --data-rate"},
        {{"can", "40000000", "500", "--controller", "m_can", "--data-rate", "2000", "--data-sample-point", "40"},
         "--data-sample-point 40: Abtastpunkt: von 50 bis 100 % erwartet"},
        {{"decode", "40000000", "0x003E0F0F", "0x000E0303", "--controller", "mcp2518fd"},
         "TAKT, NBTCFG, DBTCFG und TDC erwartet (varnolt-calc decode --help)"},
    };
    for (const auto& w : wrong) {
        const Result result = run(w.args);
        EXPECT_EQ(result.status, 2) << w.line;
        EXPECT_EQ(result.err, "varnolt-calc: " + std::string(w.line) + "\n");
    }
    // A loop delay past the data sample point without compensation.
    const Result slow = run({"decode", "40000000", "0x1E003E0F", "0x00000E33", "0x00001000", "--controller", "m_can",
                             "--node-delay", "500"});
    EXPECT_EQ(slow.status, 0);
    EXPECT_NE(slow.err.find("ohne Verzögerungskompensation liegt der Abtastpunkt vor der Schleifenverzögerung"),
              std::string::npos)
        << slow.err;
}

// An FD network: every node's every register over registers that hold the
// firmware's bits, the data phase's keys in the records, classic nodes
// refused by name.
TEST(Cli, AnFdNetworkHandsOutEveryNodesRegisters)
{
    const std::vector<std::string> call = {"network", "500", "--data-rate", "2000", "--node", "mcu=80000000@m_can",
                                           "--node", "gw=60000000@flexcan_fd"};
    std::vector<std::string> code = call, header = call, json = call;
    code.insert(code.end(), {"--format", "c"});
    header.insert(header.end(), {"--format", "h"});
    json.insert(json.end(), {"--format", "json"});
    const Result c = run(code), h = run(header), records = run(json);
    ASSERT_EQ(c.status, 0) << c.err;
    ASSERT_EQ(h.status, 0) << h.err;
    ASSERT_EQ(records.status, 0) << records.err;
    const std::vector<NetworkNode> nodes = {{"mcu", 80e6, std::nullopt, findCanFamily("m_can")},
                                            {"gw", 60e6, std::nullopt, findCanFamily("flexcan_fd")}};
    const FdNetworkPlan plan = planFdNetwork(500, nodes, {}, {2000, std::nullopt, std::nullopt});
    ASSERT_FALSE(plan.failure);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const CanFamily& family = *nodes[n].family;
        const std::vector<FamilyRegister> registers = familyFdRegisters(family);
        const std::vector<std::uint32_t> masks = familyFdMasks(family);
        // Each node's code on its own registers: its block, the nodes'
        // apart by a blank line.
        std::string ownC = c.out;
        for (std::size_t skip = 0; skip < n; ++skip)
            ownC.erase(0, ownC.find("\n\n") + 2);
        ownC = ownC.substr(0, ownC.find("\n\n"));
        ASSERT_EQ(ownC.rfind("/* " + nodes[n].name + " (" + family.name + "): ", 0), 0u) << ownC;
        std::string prefix = nodes[n].name;
        for (char& ch : prefix)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        for (const auto& [what, after] :
             {std::pair{"c", registersAfter(registers, "", ownC)},
              {"h", registersAfter(registers, h.out, headerUse(family, registers, prefix))}}) {
            ASSERT_EQ(after.size(), registers.size()) << what << nodes[n].name;
            for (std::size_t reg = 0; reg < after.size(); ++reg) {
                EXPECT_EQ(after[reg] & ~masks[reg], ~masks[reg]) << what << " " << registers[reg].name;
                EXPECT_EQ(after[reg] & masks[reg], plan.nodes[n].values[reg]) << what << " " << registers[reg].name;
            }
        }
        EXPECT_NE(c.out.find(family.fd->isoBit), std::string::npos);
    }
    for (const char* key : {"\"data_rate_kbit\": 2000", "\"data_sample_point_percent\": 80", "\"tdc\": true",
                            "\"tdco\": 32", "\"asymmetry_ns\": 130", "\"tolerance_condition\": 2",
                            "\"registers\": \"NBTP=0x3E007E1F DBTP=0x00801E77 TDCR=0x00002000\""})
        EXPECT_NE(records.out.find(key), std::string::npos) << key << "\n" << records.out;

    const Result classic = run({"network", "500", "--data-rate", "2000", "--node", "a=80000000@m_can", "--node",
                                "b=16000000"});
    EXPECT_EQ(classic.status, 1);
    EXPECT_EQ(classic.err,
              "varnolt-calc: CAN FD: klassische Knoten zerstören jeden FD-Rahmen mit einem Fehlerflag: b (canbt)\n");
    const Result alone = run({"network", "500", "--asymmetry", "100", "--node", "a=80000000@m_can"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err, "varnolt-calc: --data-sample-point und --asymmetry nur mit --data-rate\n");
}

TEST(Cli, HWritesAHeaderABuildIncludes)
{
    Result result = run({"can", "16000000", "500", "--format", "h"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "/* 16000000 Hz, 500 kbit/s, Abtastpunkt 87.5 %, 16 tq, SJW 2 tq, "
                          "einfach abgetastet */\n#ifndef VARNOLT_CANBT_H\n#define VARNOLT_CANBT_H\n"
                          "#define CANBT1_VALUE 0x02\n#define CANBT2_VALUE 0x2E\n"
                          "#define CANBT3_VALUE 0x18\n#endif\n");
    expectCompiles(result.out, "unsigned char bytes[] = {CANBT1_VALUE, CANBT2_VALUE, CANBT3_VALUE};");
    result = run({"can", "8000000", "1000", "--format", "h", "--name", "CAN0_BT"});
    ASSERT_EQ(result.status, 0) << result.err;
    expectCompiles(result.out, "int x = CAN0_BT1_VALUE + CAN0_BT2_VALUE + CAN0_BT3_VALUE;");
    EXPECT_NE(result.out.find("#define CAN0_BT2_VALUE 0x24\n"), std::string::npos);
    // The clock accuracy the choice assumed is named, as the bus is.
    result = run({"can", "16000000", "500", "--bus-length", "40", "--clock-accuracy", "0.3", "--format", "h"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("/* 16000000 Hz, 500 kbit/s, Abtastpunkt 87.5 %, 16 tq, SJW 2 tq, einfach abgetastet, "
                               "Bus 40 m, bis 70.0 m bei 150 ns je Knoten, Taktgenauigkeit ±0.3 % */\n",
                               0),
              0u)
        << result.out;
    // The guard is the program's own: after a driver's UART_H, the names
    // are still defined.
    result = run({"uart", "16000000", "9600", "--format", "h"});
    ASSERT_EQ(result.status, 0) << result.err;
    expectCompiles("#ifndef UART_H\n#define UART_H\nvoid uart_init(void);\n#endif\n" + result.out,
                   "int btr = UART_BTR_VALUE, brr = UART_BRR_VALUE;");
    result = run({"network", "500", "--node", "body=16000000", "--format", "h"});
    ASSERT_EQ(result.status, 0) << result.err;
    expectCompiles("#ifndef CAN_NETWORK_H\n#define CAN_NETWORK_H\n#endif\n" + result.out,
                   "int bt = BODY_CANBT1_VALUE;");
    // A setting with a warning says it above the code, and still compiles;
    // so do read-back bytes with theirs.
    result = run({"can", "14745600", "250", "--format", "h"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("/* Warnung: Ratenfehler größer als die Oszillatortoleranz: nur mit Knoten "
                               "desselben Takts */\n/* 14745600 Hz, 245.76 kbit/s, ",
                               0),
              0u)
        << result.out;
    expectCompiles(result.out, "unsigned char bytes[] = {CANBT1_VALUE, CANBT2_VALUE, CANBT3_VALUE};");
    result = run({"decode", "10000000", "0x00", "0x24", "0x12", "--node-delay", "400", "--format", "h"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("/* Warnung: Rate über 1000 kbit/s, dem Höchsten, das CAN erlaubt */\n"
                               "/* Warnung: deckt bei 400 ns je Knoten keinen Bus ab */\n",
                               0),
              0u)
        << result.out;
    expectCompiles(result.out, "unsigned char bytes[] = {CANBT1_VALUE, CANBT2_VALUE, CANBT3_VALUE};");
}

TEST(Cli, UartHandsOutOnlyASettingItsReceiverCanUse)
{
    // Every row of the core's table, with its tolerance, whether it suits
    // and the choice.
    const UartInputs inputs{*uartFrameNamed("8E1"), 0.5, UartPartner::Samples16, std::nullopt};
    const SearchTable<UartCandidate> table = uartTable(16e6, 9600, inputs);
    ASSERT_GE(table.opening, 0);
    const std::vector<std::string> base{"uart", "16000000", "9600", "--frame", "8E1",
                                        "--clock-accuracy", "0.5", "--format"};
    const auto withFormat = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    };
    Result result = withFormat({"csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), table.rows.size() + 1);
    EXPECT_EQ(shown[0], "btr,brr,rate,error_percent,tolerance_percent,partner,partner_accuracy_percent,suits,"
                        "recommended\r");
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const UartCandidate& row = table.rows[i];
        const std::string record = shown[i + 1].substr(0, shown[i + 1].size() - 1);
        const std::map<std::string, std::string> cells = byKey(headerOf(shown), record);
        ASSERT_EQ(split(record, ',').size(), 9u);
        EXPECT_EQ(cells.at("btr"), std::to_string(row.btr));
        EXPECT_EQ(cells.at("brr"), std::to_string(row.brr));
        EXPECT_EQ(cells.at("tolerance_percent"), exactNumberC(row.tolerance));
        EXPECT_EQ(cells.at("partner"), "16");
        EXPECT_EQ(cells.at("partner_accuracy_percent"), "");
        EXPECT_EQ(cells.at("suits"), row.suits ? "1" : "0");
        EXPECT_EQ(cells.at("recommended"), std::ptrdiff_t(i) == table.opening ? "1" : "0");
    }

    // c is the window's copy; h a header that compiles.
    result = withFormat({"c"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, *uartSettingAsC(16e6, table.rows[table.opening], inputs));
    EXPECT_EQ(result.out, "/* 16000000 Hz, 9603.842 bit/s, Fehler -0.04 %, 8E1, 49 Abtastungen je "
                          "Bit, Toleranz ±1.70 %, Gegenstelle 16 Abtastungen, Taktgenauigkeit ±0.5 % */\nBTR = 49;\nBRR = 33;\n");
    result = withFormat({"h", "--name", "DEBUG_UART"});
    EXPECT_EQ(result.status, 0);
    expectCompiles(result.out, "int divider = DEBUG_UART_BTR_VALUE * (DEBUG_UART_BRR_VALUE + 1);");
    result = run({"uart", "14745600", "115200", "--format", "h"});
    EXPECT_NE(result.out.find("#ifndef VARNOLT_UART_H\n#define VARNOLT_UART_H\n#define UART_BTR_VALUE 32\n"
                              "#define UART_BRR_VALUE 3\n#endif\n"),
              std::string::npos)
        << result.out;

    // No setting suits: nothing on stdout for --best, c and h, and the
    // window's reason; the whole table is still listed.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } none[] = {
        {{"uart", "16000000", "9600", "--clock-accuracy", "2.5"},
         "varnolt-calc: Keine UART-Einstellung für ±2.5 % Taktgenauigkeit mit einer Gegenstelle von 16 "
         "Abtastungen: höchstens ±1.83 %\n"},
        {{"uart", "1843200", "460800"},
         "varnolt-calc: Keine UART-Einstellung mit einer Gegenstelle von 16 Abtastungen: kein Ratenfehler passt "
         "in seine Toleranz\n"},
    };
    for (const auto& c : none) {
        for (const std::vector<std::string>& more :
             {std::vector<std::string>{"--best"}, {"--format", "c"}, {"--format", "h"}}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), more.begin(), more.end());
            result = run(args);
            EXPECT_EQ(result.status, 1) << more.back();
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
        }
        result = run(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_GT(lines(result.out).size(), 1u);
    }

    const struct {
        std::vector<std::string> args;
        const char* err;
    } wrong[] = {
        {{"uart", "16000000", "9600", "--frame", "8X1"},
         "varnolt-calc: --frame \"8X1\": erlaubt sind 8N1, 7E1, 7O1, 8E1, 8O1, 8N2, 9N1\n"},
        {{"can", "16000000", "500", "--frame", "8N1"}, "varnolt-calc: --frame gilt nicht für can\n"},
        {{"uart", "16000000", "9600", "--clock-accuracy", "-1"},
         "varnolt-calc: --clock-accuracy -1: keine Zahl ab 0\n"},
    };
    for (const auto& c : wrong) {
        result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST(Cli, ReadsNumbersInCNotationUnderEveryLocale)
{
    // A build step gives the same bytes on every machine.
    const std::vector<std::string> calls[] = {
        {"can", "16000000", "500", "--clock-accuracy", "0.3", "--bus-length", "40", "--format", "h"},
        {"can", "16e6", "500", "--format", "csv"},
        {"uart", "16000000", "9600.5", "--clock-accuracy", "0.5", "--format", "c"},
        {"network", "250", "--node", "a=16e6", "--node", "b=14745600", "--format", "json"},
        {"network", "250", "--node", "a=16e6", "--node", "b=14745600", "--format", "h"},
        {"decode", "16000000", "0x02", "0x2E", "0x18", "--node-delay", "120.5", "--format", "c"},
    };
    for (const std::vector<std::string>& call : calls) {
        // The networks warn of b's rate, and say so in their status too.
        const Result c = run(call, {"LC_ALL=C"});
        ASSERT_EQ(c.status, call[0] == "network" ? 1 : 0) << call[0] << " " << call.back() << ": " << c.err;
        for (const char* locale : {"de_DE.UTF-8", "en_US.UTF-8"}) {
            const Result other = run(call, {std::string("LC_ALL=") + locale});
            EXPECT_EQ(other.status, c.status) << locale;
            EXPECT_EQ(other.out, c.out) << locale << ": " << call[0] << " " << call.back();
        }
    }
    // The locale's notation is a wrong call that names the argument and
    // gives its C form.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"can", "16.000.000", "500"}, "TAKT \"16.000.000\" ist keine Zahl in C-Schreibweise: 16000000"},
        {{"can", "16000000", "500", "--clock-accuracy", "0,3"},
         "--clock-accuracy \"0,3\" ist keine Zahl in C-Schreibweise: 0.3"},
        {{"uart", "16000000", "9600,5"}, "RATE \"9600,5\" ist keine Zahl in C-Schreibweise: 9600.5"},
        {{"network", "500", "--node", "a=16.000.000"},
         "--node a=16.000.000: Takt \"16.000.000\" ist keine Zahl in C-Schreibweise: 16000000"},
    };
    for (const auto& c : cases) {
        const Result result = run(c.args, {"LC_ALL=de_DE.UTF-8"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, std::string("varnolt-calc: ") + c.err + "\n");
        EXPECT_EQ(result.out, "");
    }
    // The text format is for reading: in the locale's notation.
    EXPECT_EQ(lines(run({"can", "16000000", "500", "--best"}, {"LC_ALL=de_DE.UTF-8"}).out)[1],
              "1\t7\t4\t1\t500,000000\t0,000000\t87,500000\t70,0");
}

TEST(Cli, ExitStatusesAndMessages)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"can", "16000000", "5"}, 1, "varnolt-calc: Keine CAN-Einstellung innerhalb von 5 %\n"},
        {{"can", "16000000", "500000", "--best"}, 1,
         "varnolt-calc: Keine CAN-Einstellung innerhalb von 5 %; CAN-Baud in kbit/s, z. B. 500\n"},
        // 1000 kbit/s is a CAN rate, not bit/s typed for kbit/s.
        {{"can", "1000", "1000"}, 1, "varnolt-calc: Keine CAN-Einstellung innerhalb von 5 %\n"},
        {{"can", "16000000", "500", "--format", "h", "--name", "CAN-BT"}, 2,
         "varnolt-calc: --name CAN-BT: kein C-Bezeichner\n"},
        {{"can", "16000000", "500", "--format", "c", "--name", "CAN"}, 2,
         "varnolt-calc: --name gilt nur für --format h\n"},
        {{"uart", "16000000", "9600", "--sjw", "0"}, 2, "varnolt-calc: --sjw gilt nicht für uart\n"},
        {{"uart", "16000000", "0"}, 1, "varnolt-calc: Keine UART-Einstellung innerhalb von 5 %\n"},
        {{"can", "16 MHz", "500"}, 2, "varnolt-calc: TAKT \"16 MHz\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n"},
        {{"uart", "16000000", "fast"}, 2, "varnolt-calc: RATE \"fast\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n"},
        {{"can", "16000000", "x"}, 2,
         "varnolt-calc: KBIT \"x\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n"},
        {{"can", "16000000", "500", "--sjw", "4"}, 2,
         "varnolt-calc: --sjw \"4\": erlaubt sind 0 bis 3 (der Registerwert, der Sprung ist SJW + 1 tq)\n"},
        {{"can", "16000000", "500", "--sjw"}, 2, "varnolt-calc: --sjw braucht einen Wert\n"},
        {{"can", "16000000", "500", "--sjw=4"}, 2, "varnolt-calc: --sjw \"4\": erlaubt sind 0 bis 3 (der Registerwert, der Sprung ist SJW + 1 tq)\n"},
        {{"can", "16000000", "500", "--best=yes"}, 2, "varnolt-calc: --best nimmt keinen Wert\n"},
        {{"can", "16000000", "500", "--format", "xml"}, 2, "varnolt-calc: unbekanntes Format \"xml\": erlaubt sind text, csv, json, c, h\n"},
        {{"uart", "16000000", "9600", "--oversampling"}, 2,
         "varnolt-calc: --oversampling gilt nicht für uart\n"},
        {{"uart", "16000000", "9600", "--no-oversampling"}, 2,
         "varnolt-calc: --no-oversampling gilt nicht für uart\n"},
        {{"can", "16000000", "500", "--fast"}, 2, "varnolt-calc: unbekannte Option --fast (varnolt-calc --help)\n"},
        {{"lin", "16000000", "500"}, 2,
         "varnolt-calc: unbekannter Befehl lin: uart, can, decode, network, prove oder controllers (varnolt-calc --help)\n"},
        {{"can", "16000000"}, 2, "varnolt-calc: TAKT und KBIT erwartet (varnolt-calc can --help)\n"},
        {{"uart", "16000000", "9600", "1"}, 2,
         "varnolt-calc: TAKT und RATE erwartet (varnolt-calc uart --help)\n"},
        {{}, 2, "varnolt-calc: uart, can, decode, network, prove oder controllers fehlt (varnolt-calc --help)\n"},
        // An argument in a message: cut to 40 characters, control bytes and
        // broken UTF-8 escaped.
        {{"can", "16\x1b[2J" + std::string(60, '0'), "500"}, 2,
         "varnolt-calc: TAKT \"16\\x1B[2J" + std::string(34, '0') + "…\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n"},
        {{"can", "16\xC3MHz", "500"}, 2, "varnolt-calc: TAKT \"16\\xC3MHz\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n"},
        {{"--name=\xE2\x82\xAC", "can", "1", "1"}, 2, "varnolt-calc: --name €: kein C-Bezeichner\n"},
    };
    for (const auto& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "") << c.err;
    }
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Aufruf:\n", 0), 0u);
    EXPECT_NE(help.out.find("3 Ausgabe fehlgeschlagen"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out, "varnolt-calc " VARNOLT_VERSION "\n");
}

TEST(Cli, EachCommandsHelpListsTheOptionsItTakes)
{
    // The usage text and each command's help come from one table, and so
    // do the refusals: an option a command's help leaves out is refused.
    // Each option with a value it takes.
    const std::vector<std::pair<std::string, std::string>> options = {
        {"--best", ""},          {"--format", "=csv"},      {"--name", "=X"},
        {"--frame", "=8N1"},     {"--sjw", "=1"},           {"--oversampling", ""},
        {"--bus-length", "=1"},  {"--node-delay", "=1"},    {"--clock-accuracy", "=1"},
        {"--node", "=a=1"}};
    const std::string usage = run({"--help"}).out;
    for (const char* command : {"uart", "can", "decode", "network"}) {
        const Result help = run({command, "--help"});
        ASSERT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind(std::string("Aufruf:\n  varnolt-calc ") + command + " ", 0), 0u) << help.out;
        for (const auto& [option, value] : options) {
            const bool listed = help.out.find("\n  " + option + " ") != std::string::npos
                                || help.out.find("\n  " + option + "\n") != std::string::npos;
            EXPECT_NE(usage.find("\n  " + option), std::string::npos) << option;
            if (listed)
                continue;
            const Result refused = run({command, option + value});
            EXPECT_EQ(refused.status, 2) << command << " " << option;
            EXPECT_EQ(refused.err, "varnolt-calc: " + option + " gilt nicht für " + command + "\n")
                << command << " " << option;
        }
    }
    // Each command's usage and help offer the formats it writes, and it
    // takes every one of them.
    for (const char* command : {"uart", "can", "decode", "network", "prove", "controllers"}) {
        const std::string help = run({command, "--help"}).out;
        const std::string marker = "\n  --format ";
        const std::size_t at = help.find(marker);
        ASSERT_NE(at, std::string::npos) << command;
        const std::size_t from = at + marker.size();
        const std::string offered = help.substr(from, help.find('\n', from) - from);
        EXPECT_NE(help.find("[--format " + offered + "]"), std::string::npos) << help;
        const std::vector<std::string> formats = split(offered, '|');
        // Without operands a call taken as far as its formats asks for them.
        for (const char* format : {"text", "csv", "json", "c", "h"}) {
            const bool takes = std::find(formats.begin(), formats.end(), format) != formats.end();
            const std::string err = run({command, "--format", format}).err;
            EXPECT_EQ(err.find(std::string("--format ") + format + " gilt nicht für") == std::string::npos, takes)
                << command << " " << format << ": " << err;
        }
    }
    // The bus options belong to network and decode too.
    EXPECT_NE(run({"network", "--help"}).out.find("\n  --bus-length M\n"), std::string::npos);
    EXPECT_NE(run({"decode", "--help"}).out.find("\n  --node-delay NS\n"), std::string::npos);
}

TEST(Cli, TakesOptionsAsGnuToolsDo)
{
    const std::string expected = run({"can", "-16000000", "-500", "--format", "csv", "--sjw", "1"}).out;
    ASSERT_NE(expected, "");
    const std::vector<std::vector<std::string>> spellings = {
        {"can", "-16000000", "-500", "--format=csv", "--sjw=1"},
        {"--format=csv", "--sjw", "1", "can", "-16000000", "-500"},
        {"can", "--sjw=1", "--format", "csv", "--", "-16000000", "-500"},
        {"--sjw=1", "--format=csv", "--", "can", "-16000000", "-500"},
    };
    for (const std::vector<std::string>& args : spellings) {
        for (const std::vector<std::string>& env :
             {std::vector<std::string>{}, std::vector<std::string>{"POSIXLY_CORRECT=1"}}) {
            const Result result = run(args, env);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, expected) << env.size();
        }
    }
    // After "--" an option's name is an operand like any other.
    EXPECT_EQ(run({"can", "16000000", "--", "--best"}).err,
              "varnolt-calc: KBIT \"--best\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n");
}

// A closed stdout is an error only where something was to be written to
// it, as coreutils has it.
TEST(Cli, AClosedStdoutKeepsEveryOtherStatus)
{
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"can", "16000000", "500", "--sjw", "7"}, 2},
        {{"can", "16000000", "500", "--clock-accuracy", "5", "--best"}, 1},
        {{"can", "16000000", "500", "--format", "h"}, 3},
    };
    for (const auto& c : cases) {
        const Result result = run(c.args, {}, kClosedOutput);
        EXPECT_EQ(result.status, c.status) << c.args.back() << ": " << result.err;
    }
}

TEST(Cli, AnOutputErrorIsStatusThree)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"uart", "16000000", "9600"},
          std::vector<std::string>{"can", "16000000", "500", "--format", "c"},
          std::vector<std::string>{"--help"}}) {
        const Result result = run(args, {}, "/dev/full");
        EXPECT_EQ(result.status, 3) << args[0];
        // With the reason, as the C library names it.
        EXPECT_EQ(result.err, "varnolt-calc: Ausgabe fehlgeschlagen: No space left on device\n") << args[0];
    }
}

// A copy of varnolt-calc in a prefix of its own, with the hostile
// catalogue where the program looks for its English one.
class HostileCatalogue : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/varnolt-prefix-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        prefix = folder;
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(prefix / "share/locale/en/LC_MESSAGES");
        std::filesystem::copy_file(VARNOLT_CALC, prefix / "bin/varnolt-calc");
        const std::string command = "msgfmt -o '" + (prefix / "share/locale/en/LC_MESSAGES/varnolt.mo").string()
                                    + "' '" VARNOLT_TEST_DATA "/hostile.po'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override { std::filesystem::remove_all(prefix); }

    Result runCopy(const std::vector<std::string>& args, std::vector<std::string> env = {})
    {
        env.push_back("LC_ALL=en_US.UTF-8");
        return run(args, env, nullptr, (prefix / "bin/varnolt-calc").c_str());
    }

    std::filesystem::path prefix;
};

TEST_F(HostileCatalogue, TranslationsAreDataNeverFormats)
{
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        // Other conversions than the text's: the text as written.
        {{"can", "16000000", "500", "--fast"}, 2, "varnolt-calc: unbekannte Option --fast (varnolt-calc --help)\n"},
        {{"can", "16000000", "x"}, 2,
         "varnolt-calc: KBIT \"x\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n"},
        {{"can", "16000000", "500", "--sjw", "9"}, 2, "varnolt-calc: --sjw \"9\": erlaubt sind 0 bis 3 (der Registerwert, der Sprung ist SJW + 1 tq)\n"},
        // The same conversions: the translation.
        {{"can", "16000000", "500000"}, 1,
         "varnolt-calc: EVIL 5 %; CAN rate in kbit/s, e.g. 500\n"},
    };
    for (const auto& c : cases) {
        const Result result = runCopy(c.args);
        EXPECT_EQ(result.status, c.status) << c.err;
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(HostileCatalogue, GeneratedCodeIsOnlyCode)
{
    // The translations would close the comment and declare a variable:
    // the tool writes its code in German, whatever the catalogue says.
    const std::vector<std::string> calls[] = {
        {"can", "16000000", "500", "--format", "h"},
        {"can", "16000000", "500", "--format", "c"},
        {"uart", "16000000", "9600", "--format", "h"},
        {"decode", "16000000", "0x02", "0x2E", "0x18", "--format", "h"},
        {"network", "250", "--node", "body=16000000", "--node", "gw=14745600", "--format", "h"},
        {"network", "250", "--node", "body=16000000", "--node", "gw=14745600", "--format", "c"},
    };
    for (const std::vector<std::string>& call : calls) {
        const Result result = runCopy(call);
        // The networks warn of gw's rate, and say so in their status too.
        ASSERT_EQ(result.status, call[0] == "network" ? 1 : 0) << call[0] << " " << call.back() << ": " << result.err;
        EXPECT_EQ(result.out.find("injected"), std::string::npos) << result.out;
        EXPECT_EQ(result.out, run(call).out) << "the same bytes as without a catalogue";
        if (call.back() == "h")
            expectCompiles(result.out, "");
        else
            expectCompiles("", "extern unsigned char CANBT1, CANBT2, CANBT3;\nvoid f(void) {\n" + result.out + "}");
    }
}

TEST_F(HostileCatalogue, NoCatalogueFromAPathInLanguageOrAFolderOthersWrite)
{
    // LANGUAGE names languages, not folders: "../../.." would leave the
    // build tree's catalogues for the hostile one.
    const std::string up = "../../../../../../../../../../../../../../../..";
    std::filesystem::create_directories(prefix / "x/LC_MESSAGES");
    std::filesystem::copy_file(prefix / "share/locale/en/LC_MESSAGES/varnolt.mo",
                               prefix / "x/LC_MESSAGES/varnolt.mo");
    const Result result = run({"can", "16000000", "5"},
                              {"LC_ALL=en_US.UTF-8", "LANGUAGE=" + up + (prefix / "x").string()});
    EXPECT_EQ(result.err, "varnolt-calc: No CAN setting within 5 %\n");

    std::filesystem::permissions(prefix / "share/locale", std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(runCopy({"can", "16000000", "5"}).err,
              "varnolt-calc: Keine CAN-Einstellung innerhalb von 5 %\n")
        << "a folder anyone may write to is no catalogue";
}

TEST(Cli, SpeaksEnglishUnderAnEnglishLocale)
{
    for (const std::vector<std::string>& env :
         {std::vector<std::string>{"LC_ALL=en_US.UTF-8"},
          std::vector<std::string>{"LC_ALL=de_DE.UTF-8", "LANGUAGE=en"}}) {
        const Result result = run({"can", "16000000", "5"}, env);
        EXPECT_EQ(result.err, "varnolt-calc: No CAN setting within 5 %\n") << env.back();
        EXPECT_EQ(lines(run({"can", "16000000", "500", "--best"}, env).out)[0],
                  "BRP\tPRS\tPHS1\tPHS2\tBAUD\tError[%]\tSample point[%]\tMax. bus length[m]");
        EXPECT_EQ(run({"--help"}, env).out.rfind("Usage:\n", 0), 0u);
    }
    EXPECT_EQ(run({"can", "16000000", "5"}, {"LANGUAGE=en"}).err,
              "varnolt-calc: Keine CAN-Einstellung innerhalb von 5 %\n")
        << "the C locale stays German";
    // Translations that take their arguments in another order.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } reordered[] = {
        {{"can", "1", "500", "--controller", "sja1000"}, "sja1000 has no setting for 500 kbit/s at 1 Hz"},
        {{"can", "8000000", "1000", "--controller", "sja1000", "--best"},
         "sja1000 has no setting with phase 2 of 2 tq or more for 1000 kbit/s at 8000000 Hz"},
        {{"can", "8000000", "1000", "--controller", "sja1000", "--best", "--sjw", "0"},
         "sja1000 has no setting for 1000 kbit/s at 8000000 Hz to be chosen"},
        {{"prove", "500", "--node", "a=16000000", "--node", "b=14745600"},
         "Node a falls out of step at ±0 % clock error from bit 101 of Acknowledgement: b runs +1.70 % off the rate"},
    };
    for (const auto& c : reordered) {
        const Result result = run(c.args, {"LC_ALL=en_US.UTF-8"});
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_NE(result.err.find(std::string("varnolt-calc: ") + c.err + "\n"), std::string::npos) << result.err;
    }
}

TEST(Cli, HeadersAreTheSameBytesUnderEveryLocale)
{
    // A build step gives one header whatever the machine's locale.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"can", "16000000", "500", "--bus-length", "40", "--format", "h"},
          std::vector<std::string>{"can", "16000000", "125", "--format", "c"},
          std::vector<std::string>{"network", "500", "--node", "a=16000000", "--node", "b=12000000",
                                   "--format", "h"}}) {
        const std::string c = run(args, {"LC_ALL=C"}).out;
        ASSERT_NE(c, "") << args[0];
        EXPECT_EQ(run(args, {"LC_ALL=de_DE.UTF-8"}).out, c) << args[0];
        EXPECT_EQ(run(args, {"LC_ALL=en_US.UTF-8"}).out, c) << args[0];
        EXPECT_EQ(run(args, {"LC_ALL=de_DE.UTF-8", "LANGUAGE=en"}).out, c) << args[0];
    }
}

TEST(Cli, AMissingLocaleCategoryLeavesTheOthersInForce)
{
    // LC_ALL from the test's own environment would override the categories.
    const Result numeric = run({"can", "16000000", "5"},
                               {"LC_ALL=", "LANG=en_US.UTF-8", "LC_NUMERIC=xx_YY.UTF-8"});
    EXPECT_EQ(numeric.err, "varnolt-calc: No CAN setting within 5 %\n");
    // German numbers still: the text format shows them so, and a number
    // in their notation is told its C form.
    const Result messages = run({"can", "16000000", "500", "--best"},
                                {"LC_ALL=", "LANG=de_DE.UTF-8", "LC_MESSAGES=xx_YY.UTF-8"});
    ASSERT_EQ(messages.status, 0) << messages.err;
    EXPECT_EQ(lines(messages.out)[1], "1\t7\t4\t1\t500,000000\t0,000000\t87,500000\t70,0");
    EXPECT_EQ(run({"can", "16000000", "0,5"}, {"LC_ALL=", "LANG=de_DE.UTF-8", "LC_MESSAGES=xx_YY.UTF-8"}).err,
              "varnolt-calc: KBIT \"0,5\" ist keine Zahl in C-Schreibweise: 0.5\n");
}

} // namespace

namespace {

TEST(Cli, DecodeReadsBytesBackInEveryFormat)
{
    Result result = run({"decode", "16000000", "0x02", "0x2E", "24"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "BRP 1, PRS 7, PHS1 4, PHS2 1, SJW 1 (2 tq), einfach abgetastet\n"
                          "500 kbit/s · Abtastpunkt 87.5 % (16 tq)\nOszillatortoleranz ±0.48 %\n"
                          "bis 70.0 m bei 150 ns je Knoten\n");
    result = run({"decode", "16000000", "0x02", "0x2E", "0x18", "--format", "csv", "--node-delay", "100"});
    const std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "canbt1,canbt2,canbt3,brp,prs,phs1,phs2,sjw,smp,rate_kbit,error_percent,"
                        "sample_point_percent,tolerance_percent,max_bus_length_m\r");
    EXPECT_EQ(shown[1], "0x02,0x2E,0x18,1,7,4,1,1,0,500,,87.5,0.48543689320388345,80\r");
    result = run({"decode", "16000000", "0x0E", "0x2E", "0x19", "--format", "c"});
    EXPECT_EQ(result.out, run({"can", "16000000", "125", "--format", "c"}).out)
        << "the recommended setting's bytes read back to it";
    EXPECT_EQ(run({"decode", "16000000", "0x0E", "0x2E", "0x19", "--format", "json"}).out.rfind(
                  "{\"canbt1\": 14, \"canbt2\": 46, \"canbt3\": 25, \"brp\": 7,", 0),
              0u);

    // Warnings on stderr, refusals with status 1, wrong calls with 2.
    result = run({"decode", "16000000", "0x02", "0x00", "0x18"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("PRS, PHS1 oder PHS2 ist 0"), std::string::npos) << result.err;
    result = run({"decode", "16000000", "0x03", "0x2E", "0x18"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "varnolt-calc: CANBT1: reservierte Bits gesetzt (0x01)\n");
    // Three samples at BRP 0 and SJW above PHS2: the fault the window names.
    result = run({"decode", "16000000", "0x00", "0x62", "0x1B"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "varnolt-calc: Fehler: Oversampling nur bei BRP>0\n");
    // Beyond what CAN allows: read back all the same, with the words.
    result = run({"decode", "16000000", "0x02", "0x02", "0x02"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("varnolt-calc: Rate über 1000 kbit/s, dem Höchsten, das CAN erlaubt\n"
                              "varnolt-calc: deckt bei 150 ns je Knoten keinen Bus ab\n"),
              std::string::npos)
        << result.err;
    // What is no byte or no clock is a wrong call, naming the argument.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } wrong[] = {
        {{"decode", "16000000", "0x02", "0x2G", "0x18"}, "CANBT2 \"0x2G\" ist kein Byte (0 bis 255, 0x1E oder 30)"},
        {{"decode", "16000000", "256", "0x2E", "0x18"}, "CANBT1 \"256\" ist kein Byte (0 bis 255, 0x1E oder 30)"},
        {{"decode", "16000000", "0x02", "0x2E", "-1"}, "CANBT3 \"-1\" ist kein Byte (0 bis 255, 0x1E oder 30)"},
        {{"decode", "0", "0x02", "0x2E", "0x18"}, "TAKT \"0\" ist kein Takt ab 1 Hz"},
        {{"decode", "nan", "0x02", "0x2E", "0x18"}, "TAKT \"nan\" ist kein Takt ab 1 Hz"},
        {{"decode", "inf", "0x02", "0x2E", "0x18"}, "TAKT \"inf\" ist kein Takt ab 1 Hz"},
        {{"decode", "-16000000", "0x02", "0x2E", "0x18"}, "TAKT \"-16000000\" ist kein Takt ab 1 Hz"},
    };
    for (const auto& c : wrong) {
        result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, std::string("varnolt-calc: ") + c.err + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(run({"decode", "16000000", "0x02", "0x2E"}).status, 2);
    EXPECT_EQ(run({"decode", "16000000", "2", "46", "24", "--sjw", "1"}).err,
              "varnolt-calc: --sjw gilt nicht für decode\n");
}

// Another controller's table: the own table's keys, its own register
// values empty, every family's keys at the end; each row's registers read
// back by the family give the row's timing and rate.
TEST(Cli, AnotherControllersTableInQuantaAndRegisterValues)
{
    const CanFamily& sja1000 = *findCanFamily("sja1000");
    Result result = run({"can", "16000000", "250", "--controller", "sja1000", "--format", "csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> shown = lines(result.out);
    EXPECT_EQ(shown[0], "brp,prs,phs1,phs2,rate_kbit,error_percent,sample_point_percent,max_bus_length_m,"
                        "encodable,recommended,sjw,smp,tolerance_percent,suits_bus,canbt1,canbt2,canbt3,"
                        "controller,registers,prescaler,prop_tq,phase1_tq,phase2_tq,sjw_tq,tq_ns\r");
    const SearchTable<CanRow> table = canTable(sja1000, 16e6, 250);
    ASSERT_EQ(shown.size(), table.rows.size() + 1);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const std::string record = shown[i + 1].substr(0, shown[i + 1].size() - 1);
        const std::map<std::string, std::string> cells = byKey(headerOf(shown), record);
        ASSERT_EQ(split(record, ',').size(), 25u);
        EXPECT_EQ(cells.at("brp") + cells.at("prs") + cells.at("phs1") + cells.at("phs2") + cells.at("sjw") + cells.at("canbt1"), "");
        EXPECT_EQ(cells.at("recommended"), static_cast<std::ptrdiff_t>(i) == table.opening ? "1" : "0");
        EXPECT_EQ(cells.at("controller"), "sja1000");
        // "BTR0=0x.. BTR1=0x.."
        const std::vector<std::uint32_t> values = {std::uint32_t(std::stoul(cells.at("registers").substr(5, 4), nullptr, 16)),
                                                   std::uint32_t(std::stoul(cells.at("registers").substr(15, 4), nullptr, 16))};
        const CanDecoded decoded = decodeFamilyRegisters(sja1000, values);
        ASSERT_TRUE(decoded.timing) << cells.at("registers");
        EXPECT_EQ(*decoded.timing, table.rows[i].timing);
        EXPECT_EQ(std::stoi(cells.at("prescaler")), familyDivider(sja1000, *decoded.timing));
        EXPECT_EQ(std::strtod(cells.at("rate_kbit").c_str(), nullptr), canRateKbit(*decoded.timing, 16e6));
    }
    // decode in json: the same keys, the own ones null.
    result = run({"decode", "--controller", "bxcan", "48000000", "0x001C0005", "--format", "json"});
    EXPECT_EQ(result.out.rfind("{\"canbt1\": null, \"canbt2\": null, \"canbt3\": null, \"brp\": null", 0), 0u)
        << result.out;
    EXPECT_NE(result.out.find("\"controller\": \"bxcan\", \"registers\": \"BTR=0x001C0005\", \"prescaler\": 6, "
                              "\"prop_tq\": 11, \"phase1_tq\": 2, \"phase2_tq\": 2, \"sjw_tq\": 1, \"tq_ns\": 125}"),
              std::string::npos)
        << result.out;
    // The families listed, each with its registers.
    result = run({"controllers", "--format", "json"});
    ASSERT_EQ(result.status, 0);
    for (const CanFamily& family : canFamilies())
        EXPECT_NE(result.out.find("{\"name\": \"" + std::string(family.name) + "\""), std::string::npos);
    EXPECT_NE(result.out.find("{\"name\": \"CTRL1\", \"width\": 32, \"timing_mask\": \"0xFFFF0087\"}"),
              std::string::npos);
    result = run({"controllers"});
    EXPECT_NE(result.out.find("\n  BTR (32 Bit, Zeitfelder 0x037F03FF): SJW 25:24, TS2 22:20, TS1 19:16, BRP 9:0\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(run({"controllers", "--format", "csv"}).status, 2);
    EXPECT_EQ(run({"controllers", "extra"}).err,
              "varnolt-calc: keine Operanden erwartet (varnolt-calc controllers --help)\n");
}

// prove: the plan of network, proven; each node's margin, the plan's
// sweeps; status 1 where a bit is read wrong at the accuracy typed.
TEST(Cli, ProveProvesThePlanNetworkMakes)
{
    const std::vector<std::string> nodes = {"--node", "own=16000000", "--node", "gw=16000000@sja1000=0x00,0x1C",
                                            "--node", "motor=40000000@flexcan"};
    std::vector<std::string> args = {"prove", "500", "--bus-length", "40", "--format", "csv"};
    args.insert(args.end(), nodes.begin(), nodes.end());
    Result result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "name,margin_ns,margin_tq,stimulus,bit,ok,clock_error_limit_percent,"
                        "formula_tolerance_percent,length_limit_m,formula_reach_m\r");
    const NetworkPlan plan = planNetwork(
        500,
        {{"own", 16e6, std::nullopt, findCanFamily("canbt")},
         {"gw", 16e6, std::vector<std::uint32_t>{0x00, 0x1C}, findCanFamily("sja1000")},
         {"motor", 40e6, std::nullopt, findCanFamily("flexcan")}},
        [] {
            BusInputs bus;
            bus.lengthM = 40;
            return bus;
        }());
    const PlanProof proof = provePlan(plan);
    for (std::size_t n = 0; n < 3; ++n) {
        const std::string record = shown[n + 1].substr(0, shown[n + 1].size() - 1);
        const std::map<std::string, std::string> cells = byKey(headerOf(shown), record);
        ASSERT_EQ(split(record, ',').size(), 10u);
        EXPECT_EQ(cells.at("name"), plan.nodes[n].name);
        EXPECT_EQ(std::strtod(cells.at("margin_ns").c_str(), nullptr), proof.nodes[n].marginNs);
        EXPECT_EQ(cells.at("stimulus"), proofStimulusKey(proof.nodes[n].stimulus));
        EXPECT_EQ(cells.at("ok"), "1");
        EXPECT_EQ(std::strtod(cells.at("clock_error_limit_percent").c_str(), nullptr), proof.clockErrorLimitPercent);
        EXPECT_EQ(std::strtod(cells.at("formula_reach_m").c_str(), nullptr), plan.maxBusLength);
    }
    EXPECT_GE(proof.clockErrorLimitPercent, 0.98 * plan.tolerancePercent);
    EXPECT_GE(proof.lengthLimitM, plan.maxBusLength);

    args = {"prove", "500", "--format", "json"};
    args.insert(args.end(), nodes.begin(), nodes.end());
    result = run(args);
    EXPECT_EQ(result.out.rfind("{\"nodes\": [\n  {\"name\": \"own\", \"margin_ns\": ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("], \"plan\": {\"clock_error_limit_percent\": "), std::string::npos) << result.out;

    // Text: the lines of the window.
    args = {"prove", "500"};
    args.insert(args.end(), nodes.begin(), nodes.end());
    result = run(args);
    EXPECT_NE(result.out.find("\nhält bis ±"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("; die Regel gibt "), std::string::npos) << result.out;

    // Fixed values off by more than the plan tolerates at ±0.5 %: status 1
    // naming the node that falls out of step.
    args = {"prove", "500", "--clock-accuracy", "0.5"};
    args.insert(args.end(), nodes.begin(), nodes.end());
    result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("varnolt-calc: Knoten gw verliert bei ±0.5 % Taktfehler den Takt ab Bit ", 0), 0u)
        << result.err;
    EXPECT_EQ(run({"prove", "500", "--node", "a=16000000", "--can-frame", "800#00"}).status, 2);
    EXPECT_EQ(run({"prove", "500", "--node", "a=16000000", "--can-frame", "7FF#0011"}).status, 0);
    EXPECT_EQ(run({"prove", "250", "--node", "a=16000000@sja1000=0x00,0x1C"}).status, 1);
}

// prove --data-rate: the FD plan proven with FD frames; the records add
// the data phase's and the secondary sample point's margins and the data
// sweeps; status 1 naming the node and the phase; FD frames only with a
// data rate, of FD lengths.
TEST(Cli, ProveProvesAnFdPlanInBothPhases)
{
    const std::vector<std::string> call = {"prove", "500", "--data-rate", "2000", "--node", "mcu=80000000@m_can",
                                           "--node", "spi=40000000@mcp2518fd", "--bus-length", "20"};
    std::vector<std::string> args = call;
    args.insert(args.end(), {"--format", "csv"});
    Result result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "name,margin_ns,margin_tq,stimulus,bit,point,data_margin_ns,ssp_margin_ns,ok,"
                        "clock_error_limit_percent,formula_tolerance_percent,length_limit_m,formula_reach_m,"
                        "data_rate_limit_kbit,asymmetry_limit_ns,asymmetry_ns\r");
    const std::vector<NetworkNode> nodes = {{"mcu", 80e6, std::nullopt, findCanFamily("m_can")},
                                            {"spi", 40e6, std::nullopt, findCanFamily("mcp2518fd")}};
    BusInputs bus;
    bus.lengthM = 20;
    const FdNetworkPlan plan = planFdNetwork(500, nodes, bus, {2000, std::nullopt, std::nullopt});
    const PlanProof proof = proveFdPlan(plan);
    for (std::size_t n = 0; n < 2; ++n) {
        const std::map<std::string, std::string> cells =
            byKey(headerOf(shown), shown[n + 1].substr(0, shown[n + 1].size() - 1));
        EXPECT_EQ(std::strtod(cells.at("data_margin_ns").c_str(), nullptr), proof.nodes[n].dataMarginNs);
        EXPECT_EQ(std::strtod(cells.at("ssp_margin_ns").c_str(), nullptr), proof.nodes[n].secondaryMarginNs);
        EXPECT_EQ(cells.at("point"), proofPointKey(proof.nodes[n].point));
        EXPECT_EQ(std::strtod(cells.at("data_rate_limit_kbit").c_str(), nullptr), proof.dataRateLimitKbit);
        EXPECT_EQ(std::strtod(cells.at("asymmetry_ns").c_str(), nullptr), 130);
        EXPECT_EQ(cells.at("ok"), "1");
    }
    EXPECT_GT(proof.dataRateLimitKbit, 2000);
    EXPECT_GT(proof.asymmetryLimitNs, 130);

    args = call;
    result = run(args);
    EXPECT_NE(result.out.find("\nDatenrate hält bis "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" kbit/s (geplant 2000), Bitasymmetrie bis "), std::string::npos) << result.out;
    args.insert(args.end(), {"--format", "json"});
    result = run(args);
    EXPECT_NE(result.out.find(", \"data_rate_limit_kbit\": "), std::string::npos) << result.out;

    // Within the five conditions, beyond what the data phase's prescaler
    // of 1 leaves with edges seen up to a clock period late.
    args = {"prove", "500", "--data-rate", "2000", "--node", "spi=40000000@mcp2518fd", "--clock-accuracy", "0.7"};
    result = run(args);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_EQ(result.err.rfind("varnolt-calc: Knoten spi verliert bei ±0.7 % Taktfehler den Takt ab Bit ", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find(" von Daten-"), std::string::npos) << result.err;

    args = call;
    args.insert(args.end(), {"--can-frame", "123##1" + std::string(24, '0')});
    EXPECT_EQ(run(args).status, 0);
    args.back() = "123##1" + std::string(18, '0');
    EXPECT_EQ(run(args).err, "varnolt-calc: --can-frame \"123##1000000000000000000\": ein FD-Rahmen hat 0 bis 8, "
                             "12, 16, 20, 24, 32, 48 oder 64 Bytes\n");
    EXPECT_EQ(run({"prove", "500", "--node", "a=16000000", "--can-frame", "123##1DEAD"}).err,
              "varnolt-calc: --can-frame \"123##1DEAD\": ein FD-Rahmen braucht eine Datenrate\n");
    EXPECT_EQ(run({"prove", "500", "--node", "a=16000000", "--asymmetry", "100"}).status, 2);
}

TEST(Cli, NetworkPrintsThePlanOfTheCore)
{
    const std::vector<NetworkNode> nodes = {
        {"body", 16e6, {}}, {"sensor", 12e6, {}}, {"gw", 16e6, std::vector<std::uint32_t>{0x02, 0x6C, 0x36}}};
    const NetworkPlan plan = planNetwork(500, nodes, {});
    Result result = run({"network", "500", "--node", "body=16000000", "--node=sensor=12000000",
                         "--node", "gw=16000000=0x02,0x6C,0x36", "--format", "csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> shown = lines(result.out);
    ASSERT_EQ(shown.size(), 4u);
    // The keys of a plan of own controllers as before families, every
    // family's at the end.
    EXPECT_EQ(shown[0], "name,clock_hz,canbt1,canbt2,canbt3,fixed,brp,prs,phs1,phs2,sjw,smp,rate_kbit,"
                        "error_percent,sample_point_percent,tolerance_percent,max_bus_length_m,"
                        "controller,registers,prescaler,prop_tq,phase1_tq,phase2_tq,sjw_tq,tq_ns\r");
    for (std::size_t n = 0; n < 3; ++n) {
        const std::string record = shown[n + 1].substr(0, shown[n + 1].size() - 1);
        const std::map<std::string, std::string> cells = byKey(headerOf(shown), record);
        ASSERT_EQ(split(record, ',').size(), 25u);
        EXPECT_EQ(cells.at("controller"), "canbt");
        EXPECT_EQ(cells.at("registers"), "CANBT1=" + toHex(plan.nodes[n].values[0]) + " CANBT2="
                                 + toHex(plan.nodes[n].values[1]) + " CANBT3="
                                 + toHex(plan.nodes[n].values[2]));
        EXPECT_EQ(std::stoi(cells.at("phase1_tq")), phs1Of(plan.nodes[n].row) + 1);
        EXPECT_EQ(cells.at("name"), plan.nodes[n].name);
        EXPECT_EQ(cells.at("canbt3"), toHex(plan.nodes[n].values[2]));
        EXPECT_EQ(cells.at("fixed"), n == 2 ? "1" : "0");
        EXPECT_EQ(std::stoi(cells.at("prs")), prsOf(plan.nodes[n].row));
        EXPECT_EQ(std::strtod(cells.at("sample_point_percent").c_str(), nullptr), plan.nodes[n].row.samplePoint);
    }
    result = run({"network", "500", "--node", "body=16000000", "--node", "gw=16000000=0x02,0x6C,0x36",
                  "--format", "json"});
    EXPECT_NE(result.out.find("], \"network\": {\"sample_point_spread_percent\": 0, "
                              "\"tolerance_percent\": "),
              std::string::npos)
        << result.out;
    // C and h: a block a node, each naming it.
    result = run({"network", "500", "--node", "body.ecu=16000000", "--node", "sensor-1=12000000",
                  "--format", "h"});
    EXPECT_NE(result.out.find("/* body.ecu: 16000000 Hz, 500 kbit/s"), std::string::npos);
    EXPECT_NE(result.out.find("#define SENSOR_1_CANBT2_VALUE 0x2C\n"), std::string::npos);
    expectCompiles(result.out, "int x = BODY_ECU_CANBT1_VALUE + SENSOR_1_CANBT3_VALUE;");
    result = run({"network", "500", "--node", "body=16000000", "--format", "c"});
    EXPECT_EQ(result.out.rfind("/* body: 16000000 Hz, 500 kbit/s, Abtastpunkt 87.5 %", 0), 0u);

    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{"network", "500", "--node", "a=16000000", "--node", "a=12000000"}, 2,
         "varnolt-calc: --node a=12000000: Der Name ist doppelt\n"},
        {{"network", "500", "--node", "a b=16000000"}, 2,
         "varnolt-calc: --node a b=16000000: Name aus 1 bis 40 Buchstaben, Ziffern, _ - . erwartet\n"},
        {{"network", "500", "--node", "a=16 MHz"}, 2,
         "varnolt-calc: --node a=16 MHz: Takt \"16 MHz\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6\n"},
        {{"network", "500", "--node", "a=nan=0x02,0x2E,0x18", "--node", "b=16000000"}, 2,
         "varnolt-calc: --node a=nan=0x02,0x2E,0x18: Takt ist keine Zahl ab 1 Hz\n"},
        {{"network", "500", "--node", "a=-16000000"}, 2, "varnolt-calc: --node a=-16000000: Takt ist keine Zahl ab 1 Hz\n"},
        {{"network", "500", "--node", "body"}, 2, "varnolt-calc: --node body: Kein Takt angegeben\n"},
        {{"network", "-500", "--node", "a=16000000"}, 2, "varnolt-calc: KBIT \"-500\" ist keine Zahl über 0\n"},
        {{"network", "500", "--node", "a=16000000=0x02,0x2E"}, 2,
         "varnolt-calc: --node a=16000000=0x02,0x2E: Drei Bytes von 0 bis 255 erwartet, z. B. 0x02 0x28 0x1E\n"},
        {{"network", "500", "--node", "a=16000000=256,0x2E,0x18"}, 2,
         "varnolt-calc: --node a=16000000=256,0x2E,0x18: Drei Bytes von 0 bis 255 erwartet, z. B. 0x02 0x28 0x1E\n"},
        {{"network", "500", "--node", "a=16000000", "--node", "gw=14745600=0x06,0x2E,0x16", "--format", "h"}, 1,
         "varnolt-calc: Knoten gw: feste Bytes ergeben 245.76 kbit/s, nicht 500 kbit/s\n"},
        {{"network", "500", "--node", "a.b=1e6", "--node", "a-b=2e6", "--format", "h"}, 2,
         "varnolt-calc: --node a-b: A_B ist schon der Präfix von a.b\n"},
        {{"network", "500"}, 2, "varnolt-calc: --node erwartet (varnolt-calc network --help)\n"},
        {{"network", "500", "--node", "old=16000000=0x02,0x4E,0x18"}, 1,
         "varnolt-calc: Knoten old: Fehler: SJW länger als PHS2\n"},
        {{"network", "1000", "--node", "slow=1000000"}, 1,
         "varnolt-calc: Knoten slow: Keine CAN-Einstellung innerhalb von 5 %\n"},
    };
    for (const auto& c : cases) {
        result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    // Warnings on stderr stand at the top of what is generated, which
    // still compiles; the accuracy assumed is named.
    for (const char* format : {"c", "h"}) {
        result = run({"network", "250", "--node", "body=16000000", "--node", "gw=12000000", "--node",
                      "old=16000000=0x06,0x24,0x3E", "--bus-length", "50", "--clock-accuracy", "0.7",
                      "--format", format});
        EXPECT_EQ(result.status, 1) << "old breaks the plan's rules";
        std::string comments;
        for (const std::string& line : lines(result.err))
            comments += "/* Warnung: " + line.substr(std::strlen("varnolt-calc: ")) + " */\n";
        EXPECT_NE(result.err.find("varnolt-calc: old (feste Register): reichen bis 45.0 m, der Bus ist 50 m lang\n"
                                  "varnolt-calc: old (feste Register): Toleranz ±0.62 % deckt ±0.7 % "
                                  "Taktgenauigkeit nicht\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.out.rfind(comments, 0), 0u) << result.out;
        EXPECT_NE(result.out.find(", Bus 50 m, bis 45.0 m bei 150 ns je Knoten, Taktgenauigkeit ±0.7 % */"),
                  std::string::npos);
        if (*format == 'h')
            expectCompiles(result.out, "int x = GW_CANBT1_VALUE + OLD_CANBT3_VALUE;");
        else
            expectCompiles("", "extern unsigned char CANBT1, CANBT2, CANBT3;\nvoid f(void) {\n" + result.out + "}");
    }
}

} // namespace

namespace {

// A call of the tool and what it must answer: its status, and its line,
// on stderr after "varnolt-calc: " where the status is not 0, else one of
// stdout's lines (for "": no message at all).
struct Call {
    std::vector<std::string> args;
    int status;
    std::string line;
};

void expectCalls(const std::vector<Call>& calls)
{
    for (const Call& c : calls) {
        std::string shown;
        for (const std::string& arg : c.args)
            shown += " '" + arg + "'";
        SCOPED_TRACE(shown);
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status != 0) {
            EXPECT_EQ(result.err, "varnolt-calc: " + c.line + "\n");
        } else if (c.line.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            const std::vector<std::string> out = lines(result.out);
            EXPECT_NE(std::find(out.begin(), out.end(), c.line), out.end()) << result.out;
        }
    }
}

// Every figure a user types back as a bound is rounded to the side that
// keeps it true, every other half away from zero, and a refusal names the
// rule that fails: the calls and the line each must print.
TEST(Cli, FiguresAndReasonsSayWhatHolds)
{
    expectCalls({
        // ±2.3 % is taken at 12 MHz / 9600 (BTR 50, BRR 24), so the most
        // that exists is not shown as ±2.29 %.
        {{"uart", "12000000", "9600", "--partner", "same", "--clock-accuracy", "2.5", "--best"}, 1,
         "Keine UART-Einstellung für ±2.5 % Taktgenauigkeit mit einer Gegenstelle wie diese Seite: höchstens "
         "±2.30 %"},
        {{"uart", "12000000", "9600", "--partner", "same", "--clock-accuracy", "2.3", "--best"}, 0,
         "50\t24\t9600.000000\t0.000000\t2.300000"},
        // 86.666... m: shown as 86.6 m, which is taken, and 86.7 m is not.
        {{"can", "12000000", "500", "--bus-length", "86.7", "--best"}, 1,
         "Keine Einstellung für 86.7 m: höchstens 86.6 m bei 500 kbit/s; 86.7 m erreicht 250 kbit/s"},
        {{"can", "12000000", "500", "--bus-length", "86.6", "--best"}, 0,
         "1\t6\t1\t1\t500.000000\t0.000000\t83.333333\t86.6"},
        // ±0.4854 % at 16 MHz / 500 kbit/s; 81.25 % half away from zero.
        {{"decode", "16000000", "0x02", "0x2E", "0x18"}, 0, "Oszillatortoleranz ±0.48 %"},
        {{"decode", "16000000", "0x00", "0x4E", "0x26"}, 0, "1000 kbit/s · Abtastpunkt 81.3 % (16 tq)"},
        // A window alone does not ask the tolerance, and names no length.
        {{"can", "14745600", "250", "--sample-point", "85-90", "--best"}, 0,
         "3\t7\t3\t1\t245.760000\t1.696000\t86.666667\t187.0"},
        // A window with equal ends holds only that sample point.
        {{"can", "16000000", "500", "--sample-point", "85-85", "--best"}, 1,
         "Keine Einstellung mit Abtastpunkt 85–85 %: nächster 87.5 %"},
        // The SJW and the window exclude together.
        {{"can", "16000000", "500", "--sjw", "3", "--sample-point", "80-85", "--best"}, 1,
         "Keine Einstellung mit SJW 4 tq im Abtastpunkt-Fenster 80–85 %"},
        {{"can", "8000000", "1000", "--oversampling", "--best"}, 1, "Keine Einstellung nimmt dreifache Abtastung"},
        // The rate error misses every tolerance: that, not the length.
        {{"can", "14745600", "250", "--bus-length", "10", "--best"}, 1,
         "Keine Einstellung: kein Ratenfehler passt in seine Toleranz"},
        {{"network", "250", "--node", "a=14745600", "--bus-length", "40"}, 1,
         "Knoten a: Keine Einstellung: kein Ratenfehler passt in seine Toleranz"},
        // 100 kbit/s is one of CAN's usual rates.
        {{"can", "12000000", "125", "--node-delay", "120.5", "--bus-length", "505", "--best"}, 1,
         "Keine Einstellung für 505 m: höchstens 442.5 m bei 125 kbit/s; 505 m erreicht 100 kbit/s"},
    });
}

// The plan aims at a prescribed target whatever the fixed nodes sample at,
// and warns of what a build must know.
TEST(Cli, ThePlanKeepsToItsPrescriptions)
{
    Result result = run({"network", "500", "--node", "a=16000000", "--node", "b=16000000=0x02,0x2E,0x18",
                         "--sample-point", "80", "--format", "csv"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(lines(result.out).at(1).rfind("a,16000000,0x02,0x4E,0x26,0,1,7,3,2,", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "varnolt-calc: b (feste Register): tasten bei 87.5 % ab, mehr als 2 Prozentpunkte "
                          "von der Vorgabe 80 %\n");
    // With a window, at the fixed node's sample point brought into it.
    result = run({"network", "500", "--node", "a=16000000", "--node", "b=16000000=0x02,0x2E,0x18",
                  "--sample-point", "80-85", "--format", "csv"});
    EXPECT_EQ(lines(result.out).at(1).rfind("a,16000000,0x02,0x4E,0x26,", 0), 0u) << result.out;
    // A plan that covers no bus says so, as one node's choice does.
    result = run({"network", "1000", "--node", "a=16000000", "--node", "b=8000000", "--node-delay", "400",
                  "--format", "h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "varnolt-calc: a: deckt bei 400 ns je Knoten keinen Bus ab\n"
                          "varnolt-calc: b: deckt bei 400 ns je Knoten keinen Bus ab\n");
    EXPECT_NE(result.out.find("/* Warnung: a: deckt bei 400 ns je Knoten keinen Bus ab */"),
              std::string::npos);
}

} // namespace

namespace {

// Every number the tool reads, as C reads it: white space around it aside,
// but not digits after a leading 0, which C reads in octal; no empty value
// for an option; code only for a clock and a rate it can stand for.
TEST(Cli, ReadsNumbersAsCReadsThem)
{
    expectCalls({
        {{"decode", "16000000", "02", "046", "024"}, 2, "CANBT2 046: in C oktal 38; gemeint 0x2E oder 46?"},
        {{"decode", "16000000", "0x02", "0x2E", "09"}, 2, "CANBT3 09: in C keine Zahl; gemeint 0x09 oder 9?"},
        {{"can", "016000000", "500"}, 2, "TAKT 016000000: in C oktal 3670016; gemeint 16000000?"},
        {{"can", "16000000", "500", "--bus-length", "040"}, 2, "--bus-length 040: in C oktal 32; gemeint 40?"},
        {{"network", "500", "--node", "a=16000000=0x02,046,0x18"}, 2,
         "--node a=16000000=0x02,046,0x18: 046: in C oktal 38; gemeint 0x2E oder 46?"},
        {{"network", "500", "--node", "a=016000000"}, 2,
         "--node a=016000000: Takt 016000000: in C oktal 3670016; gemeint 16000000?"},
        // 0, 0.3, 0x... and a 0 that reads the same either way stay.
        {{"decode", "8000000", "0", "0x24", "0x12"}, 0, ""},
        {{"can", "16000000", "500", "--clock-accuracy", "0.3", "--best"}, 0, ""},
        // White space around a number, wherever it is read.
        {{"decode", "16000000", " 0x02", "0x2E\n", "\t0x18"}, 0, ""},
        {{"can", "16000000\n", "500", "--bus-length", " 40 ", "--sjw", "1 ", "--best"}, 0, ""},
        {{"network", "500", "--node", "a=16000000 = 0x02 ,0x2E, 0x18 "}, 0, ""},
        // Leaving an option out says none; an empty value is no value.
        {{"can", "16000000", "500", "--sample-point", ""}, 2, "--sample-point braucht einen Wert, nicht \"\""},
        {{"can", "16000000", "500", "--format="}, 2, "--format braucht einen Wert, nicht \"\""},
        {{"can", "16000000", "500", "--sjw", " "}, 2, "--sjw braucht einen Wert, nicht \" \""},
        // No code for a clock below 1 Hz or a rate that is not above 0; the
        // tables still list what the search finds.
        {{"can", "-16000000", "-500", "--format", "h"}, 2, "TAKT \"-16000000\" ist kein Takt ab 1 Hz"},
        {{"uart", "-16000000", "-9600", "--format", "c"}, 2, "TAKT \"-16000000\" ist kein Takt ab 1 Hz"},
        {{"can", "16000000", "1e309", "--format", "c"}, 2, "KBIT \"1e309\" ist keine Zahl über 0"},
        {{"decode", "1e-300", "0x02", "0x2E", "0x18"}, 2, "TAKT \"1e-300\" ist kein Takt ab 1 Hz"},
        {{"network", "500", "--node", "a=0.5"}, 2, "--node a=0.5: Takt ist keine Zahl ab 1 Hz"},
        {{"can", "-16000000", "-500", "--format", "csv"}, 0, ""},
    });
}

// What the tool says where a call is wrong or asks for help: the calls and
// the line each must print.
TEST(Cli, SaysWhatACallGotWrongAndWhatItMeant)
{
    expectCalls({
        {{"uart", "16000000", "9600", "--frame", "8n1", "--best"}, 0, "49\t33\t9603.841537\t-0.040016\t1.875000"},
        {{"uart", "16000000", "9600", "--partner", "Same", "--best"}, 0, "49\t33\t9603.841537\t-0.040016\t2.346938"},
        {{"uart", "16000000", "9600", "--partner", "12"}, 2, "--partner \"12\": erlaubt sind 16, 8, same"},
        {{"can", "16000000", "500", "--format", "C"}, 2, "unbekanntes Format \"C\": erlaubt sind text, csv, json, c, h"},
        {{"can", "16000000", "500", "--bus", "40"}, 2, "unbekannte Option --bus; gemeint --bus-length?"},
        {{"can", "16000000", "500", "--formt", "csv"}, 2, "unbekannte Option --formt; gemeint --format?"},
        {{"can", "16000000", "500", "--no", "x"}, 2, "unbekannte Option --no (varnolt-calc --help)"},
        {{"can", "16000000", "500", "-bu"}, 2, "-bu: keine Option, nur lange wie --bus-length"},
        {{"can", "16000000", "500", "-b"}, 2, "-b: keine Option, nur lange wie --best (varnolt-calc --help)"},
        {{"network", "500"}, 2, "--node erwartet (varnolt-calc network --help)"},
        {{"can", "16000000"}, 2, "TAKT und KBIT erwartet (varnolt-calc can --help)"},
        {{"network", "--help"}, 0, "  varnolt-calc network KBIT --node NAME=TAKT[@CONTROLLER][=W1,W2,...]..."},
        // Another family: what is allowed is named.
        {{"can", "16000000", "500", "--controller", "sja"}, 2,
         "--controller \"sja\": erlaubt sind canbt, sja1000, mcp2515, bxcan, c_can, flexcan, m_can, mcp2518fd, flexcan_fd"},
        {{"can", "16000000", "500", "--controller", "bxcan", "--oversampling"}, 2,
         "--oversampling: bxcan tastet nur einmal ab; dreifach tasten canbt, sja1000, mcp2515, flexcan ab"},
        {{"decode", "--controller", "mcp2515", "16000000", "0", "0xB5"}, 2,
         "TAKT, CNF1, CNF2 und CNF3 erwartet (varnolt-calc decode --help)"},
        {{"decode", "--controller", "sja1000", "16000000", "0x100", "0x1C"}, 2,
         "BTR0 \"0x100\" ist kein Wert des Registers (8 Bit, 0x1C oder 28)"},
        {{"decode", "--controller", "c_can", "10000000", "0x1600", "010"}, 2,
         "BRPE 010: in C oktal 8; gemeint 0x0A oder 10?"},
        {{"decode", "--controller", "mcp2515", "16000000", "0x00", "0x80", "0x07"}, 1,
         "PHSEG2 länger als PRSEG + PHSEG1"},
        {{"network", "500", "--node", "a=16000000@can"}, 2,
         "--node a=16000000@can: Controller \"can\": erlaubt sind canbt, sja1000, mcp2515, bxcan, c_can, flexcan, m_can, mcp2518fd, flexcan_fd"},
        {{"network", "500", "--node", "a=16000000@bxcan=0x1C0005,0"}, 2,
         "--node a=16000000@bxcan=0x1C0005,0: Werte erwartet für BTR (32 Bit)"},
        {{"network", "250", "--node", "a=16000000@sja1000=0x00,0x1C"}, 1,
         "Knoten a: feste Bytes ergeben 500 kbit/s, nicht 250 kbit/s"},
        {{"decode", "--controller", "sja1000", "16000000", "0x00", "0x1C"}, 0,
         "Vorteiler 1, Prop 11 tq, Phase 1 2 tq, Phase 2 2 tq, SJW 1 tq, einfach abgetastet"},
        {{"can", "48000000", "500", "--controller", "bxcan", "--best"}, 0,
         "BTR 0x011C0005 · SJW 2 tq · einfach abgetastet"},
        {{"uart", "--help"}, 0, "      Präfix der Namen im Header (Vorgabe UART)"},
        {{"decode", "--help"}, 0, "      Präfix der Namen im Header (Vorgabe CANBT)"},
        {{"can", "--help"}, 0, "      Synchronisationssprungweite als Registerwert 0 bis 3 für jede Zeile, der"},
        {{"decode", "16000000", "0x02", "0x2E", "0x18"}, 0,
         "BRP 1, PRS 7, PHS1 4, PHS2 1, SJW 1 (2 tq), einfach abgetastet"},
        // The edges of what is read: an empty controller is none, a number
        // beyond a byte is none whatever its width, a comma leaves no value
        // out, white space around a controller's name is taken alike.
        {{"network", "500", "--node", "a=16000000@"}, 2,
         "--node a=16000000@: Controller \"\": erlaubt sind canbt, sja1000, mcp2515, bxcan, c_can, flexcan, m_can, mcp2518fd, flexcan_fd"},
        {{"decode", "16000000", "0xFFFFFFFF", "0x2E", "0x18"}, 2,
         "CANBT1 \"0xFFFFFFFF\" ist kein Byte (0 bis 255, 0x1E oder 30)"},
        {{"network", "500", "--node", "a=16000000=0x02,,0x2E,0x18"}, 2,
         "--node a=16000000=0x02,,0x2E,0x18: Drei Bytes von 0 bis 255 erwartet, z. B. 0x02 0x28 0x1E"},
        {{"network", "500", "--node", "a=16000000=0x02,0x2E,0x18,"}, 2,
         "--node a=16000000=0x02,0x2E,0x18,: Drei Bytes von 0 bis 255 erwartet, z. B. 0x02 0x28 0x1E"},
        {{"network", "500", "--node", "a=16000000=0x02, 0x2E ,0x18"}, 0, ""},
        {{"network", "500", "--node", "a=16000000@ sja1000 "}, 0, ""},
        {{"can", "16000000", "500", "--controller", " sja1000 ", "--best"}, 0, ""},
        // A refusal names the rule that leaves no row.
        {{"can", "8000000", "1000", "--controller", "sja1000", "--best"}, 1,
         "sja1000 hat bei 8000000 Hz keine Einstellung mit Phase 2 ab 2 tq für 1000 kbit/s"},
        {{"can", "16000000", "500", "--controller", "sja1000", "--best", "--bus-length", "300"}, 1,
         "Keine Einstellung für 300 m: höchstens 107.5 m bei 500 kbit/s; 300 m erreicht 125 kbit/s"},
        {{"can", "16000000", "500", "--controller", "sja1000", "--best", "--clock-accuracy", "2"}, 1,
         "Keine Einstellung für ±2 % Taktgenauigkeit: höchstens ±1.48 %"},
    });
    // A message in a terminal of another character set is in that set;
    // what stdout writes stays the same bytes.
    const Result latin1 = run({"can", "16000000", "500", "--clock-accuracy", "2", "--best"}, {"LC_ALL=fr_FR"});
    EXPECT_EQ(latin1.err, "varnolt-calc: Keine Einstellung f\xFCr \xB1" "2 % Taktgenauigkeit: h\xF6" "chstens \xB1"
                          "1,25 %\n");
    EXPECT_EQ(run({"can", "16000000", "500", "--format", "h"}, {"LC_ALL=fr_FR"}).out,
              run({"can", "16000000", "500", "--format", "h"}).out);
}

} // namespace

namespace {

// The other end in every format: 14 samples against 8 at 16 MHz / 9600
// bit/s take ±1.25 %, the 8-sample receiver's half.
TEST(Cli, ThePartnerIsTheLinksOtherEndInEveryFormat)
{
    const std::vector<std::string> call{"uart", "16000000", "9600", "--partner", "8"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = call;
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    };
    Result result = with({"--best"});
    EXPECT_EQ(lines(result.out).at(1), "49\t33\t9603.841537\t-0.040016\t1.250000");
    result = with({"--best", "--format", "csv"});
    EXPECT_EQ(lines(result.out).at(0),
              "btr,brr,rate,error_percent,tolerance_percent,partner,partner_accuracy_percent,suits,recommended\r");
    EXPECT_EQ(lines(result.out).at(1), "49,33,9603.8415366146455,-0.040016006402552762,1.25,8,,1,1\r");
    result = with({"--best", "--format", "json"});
    EXPECT_NE(result.out.find("\"tolerance_percent\": 1.25, \"partner\": \"8\", "), std::string::npos) << result.out;
    result = with({"--format", "c"});
    EXPECT_NE(result.out.find("Toleranz ±1.25 %, Gegenstelle 8 Abtastungen */"), std::string::npos) << result.out;
    result = with({"--format", "h"});
    EXPECT_NE(result.out.find("Toleranz ±1.25 %, Gegenstelle 8 Abtastungen */"), std::string::npos) << result.out;
    result = run({"uart", "16000000", "9600", "--partner", "same", "--format", "c"});
    EXPECT_NE(result.out.find("Toleranz ±2.34 %, Gegenstelle wie diese Seite */"), std::string::npos) << result.out;
    // A partner on a crystal: the double-speed divider at 115200 bit/s
    // suits against ±0.01 %, and every format says the accuracy.
    const std::vector<std::string> accurate{"uart", "16000000", "115200", "--partner-accuracy", "0.01", "--format"};
    std::vector<std::string> csv = accurate, json = accurate, c = accurate;
    csv.push_back("csv");
    json.push_back("json");
    c.push_back("c");
    result = run(csv);
    const std::vector<std::string> rows = lines(result.out);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "8,16,117647.05882352941,-2.1241830065359437,2.4899999999999998,16,0.01,1,0\r"),
              rows.end())
        << result.out;
    EXPECT_NE(run(json).out.find("\"partner\": \"16\", \"partner_accuracy_percent\": 0.01, "), std::string::npos);
    EXPECT_NE(run(c).out.find(", Gegenstelle 16 Abtastungen ±0.01 % */"), std::string::npos) << run(c).out;
    EXPECT_EQ(run({"uart", "16000000", "115200", "--partner-accuracy", "-1"}).status, 2);
}

} // namespace

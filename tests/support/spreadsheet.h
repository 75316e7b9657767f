#pragma once

// Data read as a student's spreadsheet reads it: LibreOffice Calc, without a
// display, set to Portuguese (Brazil), imports the text, and writes its
// cells out again in English, text cells quoted, so that what it took for
// a number shows as one ("0.9412") and what it took for text does not.

#include "process.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace expected {

struct SpreadsheetCell {
    bool number;
    std::string value; // a number as C writes it, or the text
};
using SpreadsheetRows = std::vector<std::vector<SpreadsheetCell>>;

// The cells of `data`, fields split by `separator`, as Calc (the program
// `soffice`) in Portuguese (Brazil) takes them; nullopt where Calc could not
// be run.
inline std::optional<SpreadsheetRows>
brazilian_spreadsheet(const std::string& soffice, const std::string& data, char separator) {
    const std::string folder = drivers::make_temporary_folder("spreadsheet");
    if (folder.empty()) {
        return std::nullopt;
    }
    std::ofstream(folder + "/dados.csv", std::ios::binary) << data;
    // 76 is UTF-8, 1046 Portuguese (Brazil), 1033 English (US); "true"
    // quotes every text cell.
    const auto run = drivers::run_command(
        {soffice, "--headless",
         "--infilter=CSV:" + std::to_string(int{separator}) + ",34,76,1,,1046", "--convert-to",
         "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true", "--outdir", folder + "/out",
         folder + "/dados.csv"},
        {{"HOME", folder}});
    std::ifstream written(folder + "/out/dados.csv", std::ios::binary);
    if (!run || run->status != 0 || !written) {
        drivers::run_command({"rm", "-rf", folder});
        return std::nullopt;
    }
    SpreadsheetRows rows;
    for (std::string line; std::getline(written, line);) {
        std::vector<SpreadsheetCell> cells;
        for (std::size_t at = 0; at <= line.size();) {
            SpreadsheetCell cell{true, ""};
            if (at < line.size() && line[at] == '"') {
                cell.number = false;
                const std::size_t end = line.find('"', at + 1);
                cell.value = line.substr(at + 1, end - at - 1);
                at = end + 2;
            } else {
                const std::size_t end = std::min(line.find(',', at), line.size());
                cell.value = line.substr(at, end - at);
                at = end + 1;
            }
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    drivers::run_command({"rm", "-rf", folder});
    return rows;
}

} // namespace expected

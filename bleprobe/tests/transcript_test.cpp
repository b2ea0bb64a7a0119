// Transcript tests: each file under transcripts/ runs the real console against the stand-in
// stack and compares its output and the stack's call record with the expected text.
//
// A transcript file has sections, each opened by a line "== NAME":
//   scenario   the stand-in's scenario
//   input      the lines typed (see ConsoleRun::input for @wait and @sleep)
//   stdout     expected standard output after the start-up (from the first prompt on);
//              "@help" at the end of a line stands for the whole command list
//   calls      expected stack calls after the start-up's last one
//   exit       the expected exit status (default 0)
// "$DATA" in an input, output or call line stands for this folder (files that commands read).
// Lines before the first section are comments.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "console_runner.h"

namespace bleprobe_test {
namespace {

const std::string kDir = TRANSCRIPT_DIR;

std::vector<std::string> transcript_names() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(kDir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            const std::string suffix = ".transcript";
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name.substr(0, name.size() - suffix.size()));
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A line ending in "@help" (after a prompt, say) ends with the whole command list there.
std::string expand_help(const std::string& line) {
    const std::string mark = "@help";
    if (line.size() < mark.size() || line.compare(line.size() - mark.size(), mark.size(), mark))
        return line + "\n";
    return line.substr(0, line.size() - mark.size()) + read_file(kDir + "/help_list.txt");
}

std::map<std::string, std::string> read_sections(const std::string& path) {
    std::map<std::string, std::string> sections;
    std::istringstream in(read_file(path));
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) == 0) {
            current = line.substr(3);
            sections[current];
        } else if (!current.empty()) {
            sections[current] += expand_help(line);
        }
    }
    return sections;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, MatchesOutputAndCalls) {
    auto sections = read_sections(kDir + "/" + GetParam() + ".transcript");
    ConsoleRun run;
    run.scenario = sections["scenario"];
    run.input = lines_of(sections["input"]);
    run.data_dir = kDir;
    ConsoleResult result = run_console(run);

    ASSERT_FALSE(result.timed_out) << result.out;
    int expected_exit = sections.count("exit") ? std::stoi(sections["exit"]) : 0;
    EXPECT_EQ(result.exit_status, expected_exit);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(after_startup(result.out), with_data_dir(sections["stdout"], kDir));
    EXPECT_EQ(calls_after_startup(result.calls), with_data_dir(sections["calls"], kDir));
}

INSTANTIATE_TEST_SUITE_P(Bleprobe, Transcript, ::testing::ValuesIn(transcript_names()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace bleprobe_test

// The scenario: a text file named by ZENK_BT_SCENARIO, one directive a line.
//   status OP[#N] VALUE                every call of OP (only the N-th with #N) returns VALUE
//   absent PROFILE[#N]                 get_profile_interface(PROFILE) returns null (only
//                                      at the N-th fetch of PROFILE with #N)
//   on OP[#N] [after MS] EVENT ARGS    after a call of OP (only the N-th with #N) the stack
//                                      fires EVENT; with "after" it fires MS milliseconds
//                                      later and the call does not wait for it
// Blank lines and lines starting with # are ignored.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "standin.h"

namespace zenkbt {

namespace {

struct Rule {
    std::string op;
    unsigned only_call = 0;  // 0: every call
    Reaction reaction;
};

// A table the stack withholds: at every fetch, or only at the N-th.
struct Absent {
    std::string profile;
    unsigned only_fetch = 0;  // 0: every fetch
};

struct Scenario {
    std::map<std::string, long long> status;
    std::vector<Absent> absent;
    std::vector<Rule> rules;
};

[[noreturn]] void fail(const char* path, int line, const std::string& why) {
    std::fprintf(stderr, "bluetooth stand-in: %s:%d: %s\n", path, line, why.c_str());
    std::_Exit(3);
}

// Splits "NAME#N" into NAME and N (0 without "#N").
unsigned split_count(const char* path, int number, std::string* name) {
    size_t hash = name->find('#');
    if (hash == std::string::npos) return 0;
    long long n = 0;
    if (!parse_number(name->substr(hash + 1), &n) || n < 1 || n > 1000000)
        fail(path, number, "bad call number");
    name->resize(hash);
    return static_cast<unsigned>(n);
}

void parse_rule(const char* path, int number, std::istringstream& words, Scenario* out) {
    Rule rule;
    std::string op;
    words >> op;
    rule.only_call = split_count(path, number, &op);
    rule.op = op;
    std::string word;
    words >> word;
    if (word == "after") {
        long long ms = 0;
        std::string text;
        words >> text;
        if (!parse_number(text, &ms) || ms < 1 || ms > 60000) fail(path, number, "bad delay");
        rule.reaction.delay_ms = static_cast<unsigned>(ms);
        words >> word;
    }
    rule.reaction.event = word;
    rule.reaction.line = number;
    while (words >> word) rule.reaction.args.push_back(word);
    if (op.empty() || !event_known(rule.reaction.event, rule.reaction.args.size()))
        fail(path, number, "unknown event or wrong argument count: " + rule.reaction.event);
    out->rules.push_back(rule);
}

Scenario load() {
    Scenario scenario;
    const char* path = std::getenv("ZENK_BT_SCENARIO");
    if (!path) return scenario;
    std::ifstream in(path);
    if (!in) fail(path, 0, "cannot be read");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string directive;
        if (!(words >> directive) || directive[0] == '#') continue;
        if (directive == "status") {
            std::string op, value;
            long long v = 0;
            if (!(words >> op >> value) || !parse_number(value, &v))
                fail(path, number, "bad status");
            scenario.status[op] = v;
        } else if (directive == "absent") {
            Absent absent;
            words >> absent.profile;
            absent.only_fetch = split_count(path, number, &absent.profile);
            scenario.absent.push_back(absent);
        } else if (directive == "on") {
            parse_rule(path, number, words, &scenario);
        } else {
            fail(path, number, "unknown directive " + directive);
        }
    }
    return scenario;
}

const Scenario& scenario() {
    static const Scenario loaded = load();
    return loaded;
}

}  // namespace

void scenario_load() { scenario(); }

long long scenario_status(const std::string& op, long long fallback) {
    auto it = scenario().status.find(op);
    return it == scenario().status.end() ? fallback : it->second;
}

bool scenario_absent(const std::string& profile) {
    static std::mutex lock;
    static std::map<std::string, unsigned> fetches;
    unsigned fetch;
    {
        std::lock_guard<std::mutex> hold(lock);
        fetch = ++fetches[profile];
    }
    for (const auto& absent : scenario().absent)
        if (absent.profile == profile && (absent.only_fetch == 0 || absent.only_fetch == fetch))
            return true;
    return false;
}

std::vector<Reaction> scenario_reactions(const std::string& op, unsigned count) {
    std::vector<Reaction> out;
    for (const auto& rule : scenario().rules)
        if (rule.op == op && (rule.only_call == 0 || rule.only_call == count))
            out.push_back(rule.reaction);
    return out;
}

long long stack_call(const std::string& op, const std::string& args, long long fallback) {
    static std::mutex lock;
    static std::map<std::string, unsigned> counts;
    unsigned count;
    {
        std::lock_guard<std::mutex> hold(lock);
        count = ++counts[op];
    }
    record_line(args.empty() ? op : op + " " + args);
    long long status =
        scenario_status(op + "#" + std::to_string(count), scenario_status(op, fallback));
    play(scenario_reactions(op, count));
    return status;
}

}  // namespace zenkbt

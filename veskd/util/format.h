#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace util {

// One value handed to a command template.
class ArgBase {
  public:
    virtual ~ArgBase() = default;
    // Writes the value with the stream's current width and adjustment.
    virtual void Format(std::ostringstream& os, const std::string& format) const = 0;
};

class Arg : public ArgBase {
  public:
    explicit Arg(const char* value) : m_text(value), m_isText(true) {}
    explicit Arg(char* value) : m_text(value), m_isText(true) {}
    explicit Arg(int value) : m_number(value), m_isText(false) {}

    void Format(std::ostringstream& os, const std::string& format) const override;

  private:
    const char* m_text = nullptr;
    int m_number = 0;
    bool m_isText;
};

using ArgArray = std::vector<std::unique_ptr<ArgBase>>;

// Expands one placeholder body "index[,width][:format]" into the stream.
void FormatItem(std::ostringstream& os, const std::string& item, const ArgArray& args);

// Expands "{n}" placeholders of a template; "{{" is a literal brace.
std::string FormatArray(const std::string& tpl, const ArgArray& args);

template <typename... Args>
std::string Format(const std::string& tpl, Args... args) {
    ArgArray array;
    array.reserve(sizeof...(Args));
    (array.push_back(std::make_unique<Arg>(args)), ...);
    return FormatArray(tpl, array);
}

// Makes a text one literal word for the shell: enclosed in single quotes, with every
// embedded quote closed, escaped and reopened.
std::string ShellQuote(const std::string& text);

}  // namespace util

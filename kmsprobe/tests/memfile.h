// A FILE* that collects what is written to it, for comparing printed text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class memfile {
  public:
    memfile() : file_(open_memstream(&buffer_, &length_)) {}
    ~memfile() {
        std::fclose(file_);
        std::free(buffer_);
    }
    memfile(const memfile&) = delete;
    memfile& operator=(const memfile&) = delete;

    FILE* get() const { return file_; }
    std::string str() {
        std::fflush(file_);
        return std::string(buffer_, length_);
    }

  private:
    char* buffer_ = nullptr;
    size_t length_ = 0;
    FILE* file_;
};

#pragma once

// Android log lines of the FM HAL, under its tag.
#include <android/log.h>

#define FM_LOG_TAG "vendor.zenk.hardware.fm@1.0-FmHci"

#define FMLOGD(...) __android_log_print(ANDROID_LOG_DEBUG, FM_LOG_TAG, __VA_ARGS__)
#define FMLOGI(...) __android_log_print(ANDROID_LOG_INFO, FM_LOG_TAG, __VA_ARGS__)
#define FMLOGE(...) __android_log_print(ANDROID_LOG_ERROR, FM_LOG_TAG, __VA_ARGS__)

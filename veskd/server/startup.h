#pragma once

// Child-exit handler: collects the finished collector children, and only those, so that
// commands the daemon waits for itself keep their exit status.
void catch_signal(int sig);

// Start-up steps between the storage tree and the control-socket loop.
void settle_storage_root();
void read_release();
void restore_settings();
void restart_collection();

// A stack library without the interface symbol, for the console's loading tests.
extern "C" int zenk_bt_interface_missing() { return 0; }

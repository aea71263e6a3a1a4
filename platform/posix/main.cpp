// Placeholder entry point until the POSIX backend lands.
#include "driver/driver.h"
int main() { runMain(); }

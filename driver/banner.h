// The banner: the program's name and version and the VESKO variable, on the
// screen at the start of every run.
#ifndef VESKO_DRIVER_BANNER_H
#define VESKO_DRIVER_BANNER_H

void showBanner();

#endif

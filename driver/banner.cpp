#include "driver/banner.h"

#include "common/screen.h"
#include "common/text.h"
#include "platform/platform.h"

void showBanner() {
    Text value; // on the stack: the run has only begun
    conLineEnd();
    conColour(kColourYellow);
    conText("VESKO  ");
    conColour(kColourWhite);
    conText("Ver. ");
    conText(VESKO_VERSION); // handed over by the build
    conLineEnd();
    conColour(kColourNormal);
    platformGetEnv("VESKO", value);
    toUpperAscii(value);
    if (!value.empty()) {
        conText("Env. Variable = ");
        conText(value.view());
    } else {
        conText("Env. Variable Not Set");
    }
    conLineEnd();
}

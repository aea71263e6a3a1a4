// Runs the program on the scripted platform over a tree described on
// standard input, and writes its report to standard output: the same tree
// and command line can then be given to the real program and the two
// reports compared. Input, one item a line:
//   dir PATH ATTR TIME [DOTDOTTIME]   (PATH such as C:\A\B; numbers in decimal)
//   file PATH ATTR SIZE TIME
//   tail TEXT                         (the command tail, as DOS passes it)
//   env NAME VALUE
#include <iostream>
#include <sstream>

#include "platform/scripted/scripted.h"

int main() {
    scripted::reset();
    scripted::addDrive('C');
    scripted::setCurrentDrive('C');
    scripted::setScreenRows(0);
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string kind, path;
        in >> kind;
        if (kind == "dir") {
            unsigned attr = 0, time = 0, dotDot = 0;
            in >> path >> attr >> time;
            scripted::addDir(path, static_cast<uint8_t>(attr), time);
            if (in >> dotDot)
                scripted::setDotDotTime(path, dotDot);
        } else if (kind == "file") {
            unsigned attr = 0, time = 0;
            long long size = 0;
            in >> path >> attr >> size >> time;
            scripted::addFile(path, static_cast<FileSize>(size), static_cast<uint8_t>(attr), time);
        } else if (kind == "tail") {
            scripted::setCommandTail(line.substr(5));
        } else if (kind == "env") {
            std::string name, value;
            in >> name;
            std::getline(in >> std::ws, value);
            scripted::setEnv(name, value);
        }
    }
    int code = scripted::run();
    std::cout << scripted::stdoutText();
    return code;
}

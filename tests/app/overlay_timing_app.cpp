// tesmo.exe that writes down how soon each scan's outlines show: after every scan whose search
// result reached the screen, one line is appended to the file named on the command line,
//   codes N captured MS overlay_made MS search_started MS first_paint MS search_end MS taken MS outlines MS paints N
// in milliseconds from the scan's start (the hotkey or the button).
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/application.h"
#include "app/screen_scan.h"

namespace {

std::FILE* timesFile = nullptr;
double ticksPerMillisecond = 1;

void writeTimes(const tesmo::OverlayTimes& t) {
    const auto ms = [&](LONGLONG stamp) { return static_cast<double>(stamp - t.started) / ticksPerMillisecond; };
    std::fprintf(timesFile, "codes %zu captured %.1f overlay_made %.1f search_started %.1f first_paint %.1f search_end %.1f taken %.1f outlines %.1f paints %d\n",
                 t.codes, ms(t.captured), ms(t.overlayMade), ms(t.searchStarted), ms(t.firstPaint), ms(t.searchEnd), ms(t.resultTaken), ms(t.outlinesShown), t.paints);
    std::fflush(timesFile);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
    std::wstring path = commandLine ? commandLine : L"";
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
    if (!path.empty()) timesFile = _wfopen(path.c_str(), L"a");
    if (timesFile) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        ticksPerMillisecond = static_cast<double>(frequency.QuadPart) / 1000.0;
        tesmo::overlayTimesSink = writeTimes;
    }
    const int status = tesmo::runApplication(instance, showCommand);
    if (timesFile) std::fclose(timesFile);
    return status;
}

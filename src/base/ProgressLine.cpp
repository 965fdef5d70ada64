/*
 * Draws a run's progress text either in place, by rewriting one terminal row, or as plain lines at
 * simulated-time intervals. The constructor registers the object with the run context, whose
 * WriteLine calls ClearForLog before writing. Step stores the latest figures and decides whether a
 * draw is due; Finish always draws. Draw builds the text through Text and Duration, and records in
 * _drawnLength how many characters are on screen, which later draws, Erase and the destructor rely
 * on.
 */
#include "base/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <utility>

#include "base/OutputHandler.h"
#include "base/RunContext.h"

// _start reads the clock through _clock, which works because _clock is declared before _start in
// the class.
ProgressLine::ProgressLine(RunContext& context, std::FILE* out, Mode mode, double tmax, double dt,
                           int pedestrians, Clock clock)
    : _context(context),
      _out(out),
      _mode(mode),
      _tmax(tmax),
      _dt(dt),
      _pedestrians(pedestrians),
      _clock(std::move(clock)),
      _start(_clock()),
      _inside(pedestrians)
{
    _context.SetLiveProgress(this);
}

ProgressLine::~ProgressLine()
{
    // A final in-place draw resets _drawnLength and plain mode never sets it, so the break is
    // written only after a row left open.
    if (_drawnLength > 0 && !_finished) {
        std::fputc('\n', _out);
        std::fflush(_out);
    }
    // A line registered later stays in place.
    if (_context.GetLiveProgress() == this)
        _context.SetLiveProgress(nullptr);
}

std::unique_ptr<ProgressLine> ProgressLine::OnStandardError(RunContext& context, double tmax, double dt,
                                                           int pedestrians)
{
    std::FILE* err = context.StandardError();
    const bool terminal = isatty(fileno(err)) != 0;
    auto line = std::make_unique<ProgressLine>(context, err, terminal ? Mode::InPlace : Mode::Plain, tmax,
                                               dt, pedestrians);
    if (terminal) {
        // When the size query fails, the width stays 0 and lines are not cut.
        struct winsize size = {};
        if (ioctl(fileno(err), TIOCGWINSZ, &size) == 0)
            line->SetWidth(size.ws_col);
        line->SetSharesTerminalWithLog(isatty(fileno(context.StandardOutput())) != 0);
    }
    return line;
}

void ProgressLine::SetWidth(int columns)
{
    _width = columns;
}

void ProgressLine::SetSharesTerminalWithLog(bool shares)
{
    _sharesTerminal = shares;
}

void ProgressLine::Step(double t, int inside, int frames)
{
    _t = t;
    _reached = t + _dt;
    _inside = inside;
    _frames = frames;
    if (_mode == Mode::InPlace) {
        // After ClearForLog the length is 0, so the next step redraws without waiting for the
        // interval.
        if (_drawnLength == 0 || _clock() - _lastDraw >= REDRAW_INTERVAL)
            Draw(false);
    } else if (t >= _nextPlain - 1e-9) {
        // Tolerance: t is (n - 1) * dt, which may fall just short of a multiple of five.
        Draw(false);
        // The next multiple of five after t: 7.3 gives 10. The tolerance makes 4.9999999999 count
        // as 5 and give 10 too; otherwise the next step would print again.
        _nextPlain = (std::floor(t / PLAIN_INTERVAL + 1e-9) + 1.0) * PLAIN_INTERVAL;
    }
}

void ProgressLine::Finish(int inside, int frames)
{
    _inside = inside;
    _frames = frames;
    Draw(true);
    _finished = true;
}

void ProgressLine::ClearForLog()
{
    if (_sharesTerminal)
        Erase();
}

std::string ProgressLine::Text(double wall, bool final) const
{
    std::string text = StringFormat("t %.2f/%g s | inside %d, evacuated %d | frames %d | ", _t, _tmax,
                                    _inside, _pedestrians - _inside, _frames);
    // Guards both divisions, as _reached is 0 before the first step. With tmax 500, t 99.5, dt 0.5
    // and 10 s of wall time, the pace is 10.0x and 400.5 * 10 / 100 gives "~40 s left".
    const bool paced = wall > 0.0 && _reached > 0.0;
    text += paced ? StringFormat("%.1fx real time", _reached / wall) : std::string("--x real time");
    text += " | ";
    if (final)
        text += "done in " + Duration(wall);
    else if (paced)
        text += "~" + Duration(std::fmax(0.0, _tmax - _t) * wall / _reached) + " left";
    else
        text += "-- left";
    return text;
}

std::string ProgressLine::Duration(double seconds)
{
    // The negated comparison also catches NaN.
    if (!(seconds >= 0.0) || !std::isfinite(seconds))
        return "--";
    // From 9.95 on, one decimal could round to "10.0 s"; 9.96 becomes "10 s" instead.
    if (seconds < 9.95)
        return StringFormat("%.1f s", seconds);
    if (seconds < 3599.5) {
        const long whole = std::lround(seconds);
        // Tested after rounding, so 59.6 reads "1 min 00 s" and not "60 s".
        if (whole < 60)
            return StringFormat("%ld s", whole);
        return StringFormat("%ld min %02ld s", whole / 60, whole % 60);
    }
    // Whole seconds first, so 3599.6 s reads as 1 h 00 min.
    const double whole = std::round(seconds);
    const double hours = std::floor(whole / 3600.0);
    const int minutes = static_cast<int>(std::floor((whole - hours * 3600.0) / 60.0));
    return StringFormat("%.0f h %02d min", hours, minutes);
}

double ProgressLine::SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ProgressLine::Draw(bool final)
{
    const double now = _clock();
    std::string text = Text(now - _start, final);
    if (_mode == Mode::Plain) {
        text += '\n';
    } else {
        // Filling the last column could wrap the row, and the carriage return would then no longer
        // reach its start.
        if (_width > 1 && text.size() > static_cast<std::size_t>(_width - 1))
            text.resize(static_cast<std::size_t>(_width - 1));
        // Taken before padding, so the blanks are not counted: 66 characters after 70 get 4 blanks
        // and store 66.
        const std::size_t length = text.size();
        // Blanks over what is left of a longer previous line.
        if (length < _drawnLength)
            text.append(_drawnLength - length, ' ');
        text.insert(0, 1, '\r');
        if (final) {
            text += '\n';
            _drawnLength = 0;
        } else {
            _drawnLength = length;
        }
        _lastDraw = now;
    }
    std::fputs(text.c_str(), _out);
    std::fflush(_out);
}

void ProgressLine::Erase()
{
    if (_mode != Mode::InPlace || _drawnLength == 0)
        return;
    // The second carriage return lets the log line start in the first column.
    const std::string blank = "\r" + std::string(_drawnLength, ' ') + "\r";
    std::fputs(blank.c_str(), _out);
    std::fflush(_out);
    _drawnLength = 0;
}

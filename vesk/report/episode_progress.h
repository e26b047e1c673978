// -*-c++-*-

/*!
  \file episode_progress.h
  \brief The progress of a long run: one self-updating line on a
  terminal, plain periodic lines otherwise, nothing when quiet.
*/

#ifndef VESK_REPORT_EPISODE_PROGRESS_H
#define VESK_REPORT_EPISODE_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string_view>

namespace vesk {

class EpisodeSummary;

/*!
  \class EpisodeProgress
  \brief writes how far a run has come: episodes done (of how many),
  outcome shares so far, episodes per second and the time left.

  LINE redraws one line in place ("\r", the text, erase to the end of the
  line), at most a few times a second, and ends it with a line break at
  the finish.  PLAIN writes a whole line "episode: progress ..." every
  period and one at the finish.  OFF writes nothing.  Formatting uses a
  fixed buffer: an update allocates nothing.
*/
class EpisodeProgress {
public:
    enum Mode {
        OFF,
        LINE,
        PLAIN,
    };

    typedef std::chrono::steady_clock Clock;

private:
    std::ostream * M_os;
    Mode M_mode;
    double M_period;     //!< seconds between two outputs
    std::size_t M_width; //!< longest line in LINE mode
    long M_total = 0;    //!< episodes asked for; 0: until stopped
    Clock::time_point M_start;
    Clock::time_point M_last;
    bool M_shown = false; //!< something was written since start()
    char M_buf[512];

public:
    /*!
      \param os where to write (not owned); null writes nothing
      \param mode LINE, PLAIN or OFF
      \param period seconds between two outputs; 0: LINE 0.25 s, PLAIN 10 s
      \param width longest LINE text; 0: the terminal's width, else 100
    */
    EpisodeProgress( std::ostream * os = nullptr, Mode mode = OFF, double period = 0.0, std::size_t width = 0 );

    /*!
      \brief reads "auto", "line", "plain" or "off"; auto is LINE when the
      file descriptor is a terminal, else PLAIN.
      \return false for any other text
    */
    static bool parseMode( std::string_view text, int fd, Mode * mode );

    Mode mode() const { return M_mode; }

    //! the run begins; total 0 means until stopped
    void start( long total, Clock::time_point now = Clock::now() );

    //! after an episode: writes when the period has passed
    void update( const EpisodeSummary & summary, Clock::time_point now = Clock::now() );

    //! the run is over: the last state, and in LINE mode the line break
    void finish( const EpisodeSummary & summary, Clock::time_point now = Clock::now() );

    //! the progress text without decoration (for tests and custom displays)
    const char * format( const EpisodeSummary & summary, Clock::time_point now );

private:
    void write( const EpisodeSummary & summary, Clock::time_point now );
};

} // namespace vesk

#endif

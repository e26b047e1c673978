// -*-c++-*-

/*!
  \file episode_options.cpp
  \brief The options of a run of episodes, as plain values.
*/

#include "episode_options.h"

#include <vesk/results/results_format.h>
#include <vesk/trainer/trainer_config.h>

#include <climits>
#include <cmath>

namespace vesk {

// Holds the option table of a run and judges the values put into the options. table() ties each
// option name to a member of EpisodeOptions; check() compares those members with their limits and
// looks up the same table by option name to word a complaint. The static check() serves a whole
// run: it first demands the trainer's eye, then asks the trainer's own check(), then the
// episode's. Each stage returns at the first problem it meets, so the order of the tests decides
// which one is reported.
const OptionTable< EpisodeOptions > &
EpisodeOptions::table()
{
    typedef EpisodeOptions E;
    // Built once, on the first call, and shared from then on, so the returned reference stays
    // valid for later callers. Each entry's range text must agree with the limits tested in
    // check(); a changed limit has to be changed in both places. The closing true stands on just
    // those entries whose value is a file name.
    static const OptionTable< EpisodeOptions > s_table = {
        { "episodes", "", "episodes to run; 0: until stopped.", "0 or more", &E::episodes },
        { "cycle_limit", "", "longest episode in cycles, then time_out; 0: the drill's own.", "0 or more",
          &E::cycle_limit },
        { "results", "", "file for one record per episode (empty: none).", "a file name", &E::results, true },
        { "results_format", "", "csv or jsonl (empty: jsonl for a name ending in .jsonl, else csv).", "csv or jsonl",
          &E::results_format },
        { "game_log", "",
          "the server's game log of this run, named in the results file so that each episode can be found "
          "in it by its cycles (the server writes it, not the trainer).",
          "a file name", &E::game_log, true },
        { "seed", "", "seed of the drill's random draws, 0 to 4294967295; -1: from the clock.",
          "0 to 4294967295, or -1 for the clock", &E::seed },
        { "svg", "", "picture of the run (empty: none).", "a file name", &E::svg, true },
        { "trajectories", "",
          "file for each episode's ball and players at every observed cycle, one JSON line per episode, "
          "written as it ends (empty: none).",
          "a file name", &E::trajectories, true },
        { "trajectory_cycles", "",
          "observed cycles kept per episode at most, 2 or more; a longer episode is thinned to every 2nd, 4th ... "
          "cycle, its last one kept.",
          "2 or more", &E::trajectory_cycles },
        { "html", "",
          "replay page of the run, one self-contained HTML file: summary, picture, episodes by outcome, "
          "the replay of each, outcome shares per bin of a value (empty: none).",
          "a file name", &E::html, true },
        { "progress", "", "auto, line, plain or off (auto: line on a terminal).", "auto, line, plain or off",
          &E::progress },
        { "quiet", "", "no command log, reply log or progress; only the summary.", "on or off", &E::quiet },
        { "setup_wait", "", "cycles to wait for the replies to a setup before sending it again.", "1 or more",
          &E::setup_wait },
        { "setup_rounds", "", "times a setup is sent before the run ends without it.", "1 or more", &E::setup_rounds },
        { "wait_players", "",
          "players the field must show before the first episode and at every setup: N of each team, "
          "or OURS,THEIRS; 0: none.",
          "N (each team) or OURS,THEIRS, each 0 to 11", &E::wait_players },
        { "wait_seconds", "", "longest wait for the players of wait_players, then the run ends.", "more than 0",
          &E::wait_seconds },
    };
    return s_table;
}

OptionError
EpisodeOptions::check() const
{
    const OptionTable< EpisodeOptions > & t = table();
    if ( episodes < 0 ) return t.mustBe( "episodes", std::to_string( episodes ) );
    if ( cycle_limit < 0 ) return t.mustBe( "cycle_limit", std::to_string( cycle_limit ) );
    ResultsFormat format;
    // An empty format is legal and means the choice is left to the results file's name, so only a
    // non-empty text is parsed. The parsed value is dropped; just the success matters here.
    if ( ! results_format.empty() && ! parseResultsFormat( results_format, &format ) )
    {
        return t.mustBe( "results_format", "[" + results_format + "]" );
    }
    // The upper limit is 2^32 - 1, which a 32-bit int cannot hold, hence the long long member and
    // the LL literal. -1 passes as the request for the clock; -2 does not.
    if ( seed < -1 || seed > 4294967295LL ) return t.mustBe( "seed", "[" + std::to_string( seed ) + "]" );
    if ( trajectory_cycles < 2 ) return t.mustBe( "trajectory_cycles", std::to_string( trajectory_cycles ) );
    if ( progress != "auto" && progress != "line" && progress != "plain" && progress != "off" )
    {
        return t.mustBe( "progress", "[" + progress + "]" );
    }
    if ( setup_wait < 1 ) return t.mustBe( "setup_wait", std::to_string( setup_wait ) );
    if ( setup_rounds < 1 ) return t.mustBe( "setup_rounds", std::to_string( setup_rounds ) );
    if ( wait_players.first < 0 || wait_players.first > 11 || wait_players.second < 0 || wait_players.second > 11 )
    {
        return t.mustBe( "wait_players", "[" + wait_players.text() + "]" );
    }
    // Written as a negated comparison so that NaN is refused too: NaN > 0.0 is false. Infinity
    // passes that half and is caught by isfinite().
    if ( ! ( wait_seconds > 0.0 ) || ! std::isfinite( wait_seconds ) )
    {
        return t.mustBe( "wait_seconds", optionNumberText( wait_seconds ) );
    }
    return OptionError();
}

OptionError
EpisodeOptions::check( const TrainerOptions & trainer, const EpisodeOptions & episode )
{
    if ( ! trainer.use_eye )
    {
        OptionError e;
        e.option = "use_eye";
        e.message = "use_eye must be on: the episodes are watched through the server's see_globals";
        return e;
    }
    // An OptionError tests true when it carries a problem, so a good trainer set falls through to
    // the episode's own check.
    if ( OptionError e = trainer.check() ) return e;
    return episode.check();
}

} // namespace vesk

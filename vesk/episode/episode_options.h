// -*-c++-*-

/*!
  \file episode_options.h
  \brief The options of a run of episodes, as plain values.
*/

#ifndef VESK_EPISODE_EPISODE_OPTIONS_H
#define VESK_EPISODE_EPISODE_OPTIONS_H

#include <vesk/param/option_table.h>

#include <string>

namespace vesk {

struct TrainerOptions;

/*!
  \struct EpisodeOptions
  \brief how many episodes a run has, how long each may last, what it
  writes and how it waits, with their defaults.

  The command line fills it through table() (EpisodeTrainer), the Python
  module and the learning environment fill it directly; check() says in
  the same words for all of them what is wrong.
*/
struct EpisodeOptions {
    int episodes = 100;            //!< episodes to run; 0: until stopped
    int cycle_limit = 0;           //!< longest episode in cycles; 0: the drill's own
    std::string results;           //!< file for one record per episode; empty: none
    std::string results_format;    //!< "csv" or "jsonl"; empty: by the results file's name
    std::string game_log;          //!< the server's game log of the run, named in the results file
    long long seed = -1;           //!< seed of the drill's draws, 0 to 2^32 - 1; -1: from the clock
    std::string svg;               //!< picture of the run; empty: none
    std::string trajectories;      //!< file for each episode's trajectory; empty: none
    int trajectory_cycles = 300;   //!< observed cycles kept per episode at most, 2 or more
    std::string html;              //!< replay page of the run; empty: none
    std::string progress = "auto"; //!< "auto", "line", "plain" or "off"
    bool quiet = false;            //!< no command log, reply log or progress; only the summary
    int setup_wait = 5;            //!< cycles to wait for a setup's replies before sending it again
    int setup_rounds = 50;         //!< times a setup is sent before the run ends without it
    CountPair wait_players;        //!< players of (our team, theirs) the field must show; 0: none
    double wait_seconds = 60.0;    //!< longest wait for those players, then the run ends

    //! every option in help order, with its help text and what a good value of it is
    static const OptionTable< EpisodeOptions > & table();

    //! what is wrong with the values, the first thing found; empty when nothing is
    OptionError check() const;

    /*!
      \brief check() of both sets, and what a run of episodes needs of the
      trainer's (its eye on: the episodes are watched through the server's
      see_globals)
    */
    static OptionError check( const TrainerOptions & trainer, const EpisodeOptions & episode );
};

} // namespace vesk

#endif

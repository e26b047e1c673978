// -*-c++-*-

/*!
  \file episode_page.h
  \brief The replay page of a run or a merge: one self-contained HTML file
  with the summary, the picture, the episodes (filtered by outcome), a
  replay of each episode that has a trajectory, and a chart of the
  outcome shares per bin of a value.  Nothing in it is fetched: its
  script and style are in the file, and so are the data.
*/

#ifndef VESK_REPORT_EPISODE_PAGE_H
#define VESK_REPORT_EPISODE_PAGE_H

#include <vesk/report/episode_summary.h>
#include <vesk/report/episode_svg.h>
#include <vesk/results/episode_record.h>
#include <vesk/results/results_format.h>
#include <vesk/results/trajectory.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk {

/*!
  \struct EpisodePageContent
  \brief what a page shows; nothing is owned
*/
struct EpisodePageContent {
    //! at most this many records are listed and charted (the first ones)
    static constexpr std::size_t MAX_RECORDS = 100000;
    //! at most this many episodes can be replayed (the first ones that have a trajectory)
    static constexpr std::size_t MAX_REPLAYS = 2000;

    std::string title;
    const EpisodeSummary * summary = nullptr; //!< the outcomes in the drill's order, counts, lengths
    const std::vector< EpisodeRecord > * records = nullptr;
    const std::vector< TrajectoryData > * trajectories = nullptr; //!< matched to the records by run and index
    const EpisodePicture * picture = nullptr;                     //!< none: no picture
    int runs = 0;                                                 //!< the runs of a merge; 0: one run
};

/*!
  \brief writes the page.  Its data are one JSON object in a script
  element of type application/json (the records as arrays, the
  trajectories as in a trajectories file); its script draws the list,
  the replay and the chart from them in the browser, with no network
  (the page's own policy forbids fetching anything).  In the page,
  window.veskPage gives the script's state: replay.load(run, index),
  seek(frame), seekCycle(cycle), step(n), play(), pause(),
  setSpeed(x), state(); chart.compute(value, bins), chart.draw(value,
  bins); list.filter(outcome).  The chart bins as breakDown() does.
*/
void writeEpisodePage( std::ostream & os, const EpisodePageContent & content );

/*!
  \brief writes the page to a file whole or not at all (as the picture:
  under a temporary name, renamed into place once complete)
  \param path the page's file
  \param content what the page shows
  \param error receives "cannot write [path]: reason" on failure
*/
bool writeEpisodePageFile( const std::string & path, const EpisodePageContent & content, std::string * error );

/*!
  \brief the page of records read from files: the summary (outcomes in
  the order info gives, then any other), the picture (the trajectories'
  paths where there are any) and the page, written whole or not at all
  \param path the page's file
  \param title empty: the drill's name from info, else "episodes"
  \param info what the files said of their runs: the drill, its outcomes
  and the runs
  \param records the records, with their run numbers when merged
  \param trajectories the trajectories, matched to the records by run and
  index; may be empty
  \param error receives "cannot write [path]: reason" on failure
*/
bool writeEpisodePageFile( const std::string & path,
                           const std::string & title,
                           const ResultsInfo & info,
                           const std::vector< EpisodeRecord > & records,
                           const std::vector< TrajectoryData > & trajectories,
                           std::string * error );

} // namespace vesk

#endif

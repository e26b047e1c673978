// -*-c++-*-

/*!
  \file episode_svg.h
  \brief A picture of a run: the field with each episode's start and end
  ball point coloured by outcome, and a bar of the outcome shares.
*/

#ifndef VESK_EPISODE_EPISODE_SVG_H
#define VESK_EPISODE_EPISODE_SVG_H

#include <vesk/geometry/vector_2d.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk {

class EpisodeSummary;

//! where one episode's ball began and ended, and the index of its outcome in the summary
struct EpisodePoint {
    Vector2D start;
    Vector2D end;
    std::size_t outcome = 0;
};

/*!
  \brief writes the picture as a standalone SVG document.

  Each episode is a faint line from its start point (a ring) to its end
  point (a dot) in the colour of its outcome; at most max_points episodes
  are drawn (the first ones; the caption says so when there are more).
  Below the field a bar shows the share of each outcome of the summary,
  with its label, share and count.  Points off the drawing (beyond the
  field's margin, or not finite) are clamped to its edge or left out.
*/
void writeEpisodeSvg( std::ostream & os,
                      const std::vector< EpisodePoint > & points,
                      const EpisodeSummary & summary,
                      const std::string & title,
                      std::size_t max_points = 20000 );

/*!
  \brief writes the picture to a file so that it is either complete or
  not there: under a temporary name beside path, renamed into place only
  when every byte was written and the file closed without error.  On
  failure the temporary file is removed, an older picture at path is
  left as it was, and error (if not null) receives "cannot write [path]:
  reason".  A path naming a device or a FIFO is written directly.
  \return true when the picture is in place
*/
bool writeEpisodeSvgFile( const std::string & path,
                          const std::vector< EpisodePoint > & points,
                          const EpisodeSummary & summary,
                          const std::string & title,
                          std::size_t max_points,
                          std::string * error );

//! as above, with at most 20000 episodes drawn
bool writeEpisodeSvgFile( const std::string & path,
                          const std::vector< EpisodePoint > & points,
                          const EpisodeSummary & summary,
                          const std::string & title,
                          std::string * error );

//! the colour used for an outcome: its index in the summary and its label
const char * outcomeColour( std::size_t index, const std::string & label );

} // namespace vesk

#endif

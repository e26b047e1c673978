// -*-c++-*-

/*!
  \file episode_svg.h
  \brief A picture of a run: the part of the field in play, with each
  episode's ball path, its players' starting positions and where it
  ended (or left the field), coloured by outcome, and a bar of the
  outcome shares.
*/

#ifndef VESK_REPORT_EPISODE_SVG_H
#define VESK_REPORT_EPISODE_SVG_H

#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

namespace vesk {

class EpisodeSummary;
struct EpisodeRecord;
struct TrajectoryData;

/*!
  \struct EpisodePoint
  \brief one episode of a picture: where its ball began and ended, where
  it left the field (NaN: it did not, or where is not known), the index of
  its outcome in the summary, and its ball path and players in the
  picture's lists (none: a straight line from start to end).
*/
struct EpisodePoint {
    Vector2D start;
    Vector2D end;
    std::size_t outcome = 0;
    //! where the ball left the field: the picture's end of the episode when known
    Vector2D out = Vector2D( std::numeric_limits< double >::quiet_NaN(), std::numeric_limits< double >::quiet_NaN() );
    std::size_t path_begin = 0;    //!< the ball's path: EpisodePicture::pathPoints() from here
    std::size_t path_size = 0;     //!< 0: start to end (or out) in a straight line
    std::size_t players_begin = 0; //!< its players where they started: EpisodePicture::players() from here
    std::size_t players_size = 0;
};

//! a player where its episode began
struct PicturePlayer {
    SideID side = NEUTRAL;
    bool goalie = false;
    Vector2D pos;
};

/*!
  \class EpisodePicture
  \brief what a picture draws, gathered episode by episode within a bound:
  at most max_episodes episodes (the first ones; the others are counted),
  each path thinned to at most MAX_PATH_POINTS points.
*/
class EpisodePicture {
public:
    static constexpr std::size_t MAX_PATH_POINTS = 40;
    //! the smallest turn of a path that is kept: points nearer than this to the line of their neighbours go
    static constexpr double PATH_TOLERANCE = 0.05;

private:
    std::size_t M_max_episodes;
    std::size_t M_offered = 0;
    std::vector< EpisodePoint > M_episodes;
    std::vector< Vector2D > M_path;
    std::vector< PicturePlayer > M_players;
    // scratch of the thinning, reused
    std::vector< Vector2D > M_raw;
    std::vector< char > M_keep;
    std::vector< std::pair< std::size_t, std::size_t > > M_stack;

public:
    explicit EpisodePicture( std::size_t max_episodes = 20000 );

    void reserve( std::size_t episodes );

    /*!
      \brief adds an episode: its record's ball start and end, where it
      left the field, and from its trajectory, when there is one, the
      ball's path (from the start through each observation up to where it
      left the field, or to its end) and the players at its first
      observation
    */
    void add( const EpisodeRecord & record, std::size_t outcome, const TrajectoryData * trajectory = nullptr );

    //! adds an episode as a point: a straight line (its path and players are not taken)
    void add( const EpisodePoint & point );

    //! the episodes offered, also those beyond the bound
    std::size_t offered() const { return M_offered; }
    const std::vector< EpisodePoint > & episodes() const { return M_episodes; }
    const std::vector< Vector2D > & pathPoints() const { return M_path; }
    const std::vector< PicturePlayer > & players() const { return M_players; }

private:
    //! appends M_raw's points thinned: the endpoints, and each point that turns the path
    void appendThinned();
};

/*!
  \brief adds each record to the summary and to the picture, with the
  trajectory of its run and index when one is given; the outcomes the
  summary declared before keep their order, and so their colours
*/
void addEpisodes( const std::vector< EpisodeRecord > & records,
                  const std::vector< TrajectoryData > & trajectories,
                  EpisodeSummary & summary,
                  EpisodePicture & picture );

/*!
  \brief writes the picture as a standalone SVG document.

  The drawing shows the part of the field in play: the box around every
  path, start, end and player drawn, with 3 m around it (at least 24 m by
  16 m, at most the field and 5 m beyond its lines), with the pitch's
  lines for orientation and a scale.  Each episode is its ball's path in
  the colour of its outcome, from a ring at its start to a dot where it
  left the field (or ended, when it did not); its players are small marks
  where they began (blue left, black right, squares for goalies).  Below
  the field a bar shows the share of each outcome of the summary, with
  its label, share and count.  Points that are not finite are left out,
  those beyond the drawing clamped to its edge.  Without episodes the
  whole field is drawn.
*/
void writeEpisodeSvg( std::ostream & os,
                      const EpisodePicture & picture,
                      const EpisodeSummary & summary,
                      const std::string & title );

/*!
  \brief the same for episodes given as points (at most max_points of
  them, the first ones; the caption says so when there are more)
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
                          const EpisodePicture & picture,
                          const EpisodeSummary & summary,
                          const std::string & title,
                          std::string * error );

//! as above, for points (at most max_points drawn)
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

/*!
  \brief the colour of an outcome: by its index in the drill's order (the
  summary's declared order: the outcome tests, then time_out, which is
  always grey), so that every picture of a drill, a merged one too,
  colours an outcome alike
*/
const char * outcomeColour( std::size_t index, const std::string & label );

} // namespace vesk

#endif

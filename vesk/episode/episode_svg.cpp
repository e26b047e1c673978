// -*-c++-*-

/*!
  \file episode_svg.cpp
  \brief A picture of a run.
*/

#include "episode_svg.h"

#include "episode_record.h"
#include "file_replacement.h"

#include <vesk/simparam/server_param.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>

namespace vesk {

namespace {

// Draws a run as one SVG picture: a title, the pitch with a line from start to end for each drawn
// episode, then a bar of outcome shares and a legend. Positions in metres pass through px() and
// py(), or through to_drawing() when they come from episodes, and are written as pixels. An
// outcome's index in the summary picks its colour, which ties paths, bar and legend together.
// writeEpisodeSvg() emits the elements in painting order, since later ones cover earlier ones;
// writeEpisodeSvgFile() wraps it with a file replacement and error reporting.
constexpr double SCALE = 8.0;          //!< pixels per metre
constexpr double MARGIN = 5.0;         //!< metres of ground around the pitch
constexpr double HALF_LENGTH = ServerParam::DEFAULT_PITCH_LENGTH * 0.5;
constexpr double HALF_WIDTH = ServerParam::DEFAULT_PITCH_WIDTH * 0.5;
constexpr double HEAD = 34.0;          //!< pixels above the field for the title
constexpr double FOOT = 96.0;          //!< pixels below it for the bar and legend

constexpr double FIELD_W = ( 2.0 * ( HALF_LENGTH + MARGIN ) ) * SCALE;
constexpr double FIELD_H = ( 2.0 * ( HALF_WIDTH + MARGIN ) ) * SCALE;

// Moves the origin from the centre spot to the drawing's left edge, then scales. The left goal
// line, x = -HALF_LENGTH, lands at 5 * 8 = 40 pixels.
double
px( const double x )
{
    return ( x + HALF_LENGTH + MARGIN ) * SCALE;
}

// As px(), but below the title strip: the line y = -HALF_WIDTH lands at 34 + 40 = 74 pixels. The
// sign of y is kept because both the field's y and SVG's grow downwards.
double
py( const double y )
{
    return HEAD + ( y + HALF_WIDTH + MARGIN ) * SCALE;
}

//! the point clamped to the drawing; false when it is not a number
bool
to_drawing( const Vector2D & p,
            double * x,
            double * y )
{
    // Tested before clamping, because min and max would not reliably turn NaN into a usable
    // number. Infinity is refused as well, and the outputs stay unset, so callers must look at the
    // result first.
    if ( ! std::isfinite( p.x ) || ! std::isfinite( p.y ) )
    {
        return false;
    }
    // A point further than MARGIN outside the pitch is drawn on the edge of the green ground
    // instead of running into the title or the bar.
    const double mx = HALF_LENGTH + MARGIN;
    const double my = HALF_WIDTH + MARGIN;
    *x = px( std::max( -mx, std::min( mx, p.x ) ) );
    *y = py( std::max( -my, std::min( my, p.y ) ) );
    return true;
}

void
escape( std::ostream & os,
        const std::string & text )
{
    for ( const char c : text )
    {
        switch ( c ) {
        case '<': os << "&lt;"; break;
        case '>': os << "&gt;"; break;
        case '&': os << "&amp;"; break;
        case '"': os << "&quot;"; break;
        default:
            // Control characters, tabs and line breaks included, are dropped, as XML 1.0 forbids
            // most of them. The cast matters where char is signed: the bytes of UTF-8 letters
            // would be negative there and be dropped too.
            if ( static_cast< unsigned char >( c ) >= 0x20 ) os << c;
            break;
        }
    }
}

// Takes two opposite corners in metres, in either order. SVG allows no negative width or height,
// and field() passes mirrored corners for the right-hand side, so the smaller coordinates and
// absolute differences are used.
void
rect( std::ostream & os,
      const double x0, const double y0,
      const double x1, const double y1 )
{
    char buf[160];
    std::snprintf( buf, sizeof( buf ), "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n",
                   px( std::min( x0, x1 ) ), py( std::min( y0, y1 ) ),
                   std::fabs( x1 - x0 ) * SCALE, std::fabs( y1 - y0 ) * SCALE );
    os << buf;
}

void
field( std::ostream & os )
{
    // Only the goal's width comes from the server's current parameters; the other markings use the
    // default measures, the same ones the pixel scale is built on.
    const ServerParam & SP = ServerParam::instance();
    const double goal_half = SP.goalWidth() * 0.5;
    const double pa_l = ServerParam::DEFAULT_PENALTY_AREA_LENGTH;
    const double pa_w = ServerParam::DEFAULT_PENALTY_AREA_WIDTH * 0.5;
    const double ga_l = ServerParam::DEFAULT_GOAL_AREA_LENGTH;
    const double ga_w = ServerParam::DEFAULT_GOAL_AREA_WIDTH * 0.5;
    const double depth = ServerParam::DEFAULT_GOAL_DEPTH;
    char buf[200];

    std::snprintf( buf, sizeof( buf ),
                   "<rect x=\"0\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#3c8c3c\"/>\n",
                   HEAD, FIELD_W, FIELD_H );
    os << buf;
    os << "<g fill=\"none\" stroke=\"#ffffff\" stroke-width=\"1.5\">\n";
    rect( os, -HALF_LENGTH, -HALF_WIDTH, HALF_LENGTH, HALF_WIDTH );
    std::snprintf( buf, sizeof( buf ), "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n",
                   px( 0.0 ), py( -HALF_WIDTH ), px( 0.0 ), py( HALF_WIDTH ) );
    os << buf;
    std::snprintf( buf, sizeof( buf ), "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>\n",
                   px( 0.0 ), py( 0.0 ), ServerParam::DEFAULT_CENTER_CIRCLE_R * SCALE );
    os << buf;
    // s mirrors the markings to both ends. The areas subtract their length from HALF_LENGTH and so
    // reach into the pitch, while the goal adds its depth and lies behind the line.
    for ( const double s : { -1.0, 1.0 } )
    {
        rect( os, s * HALF_LENGTH, -pa_w, s * ( HALF_LENGTH - pa_l ), pa_w );
        rect( os, s * HALF_LENGTH, -ga_w, s * ( HALF_LENGTH - ga_l ), ga_w );
        rect( os, s * HALF_LENGTH, -goal_half, s * ( HALF_LENGTH + depth ), goal_half );
        std::snprintf( buf, sizeof( buf ), "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.5\" fill=\"#ffffff\"/>\n",
                       px( s * ( HALF_LENGTH - ServerParam::DEFAULT_PENALTY_SPOT_DIST ) ), py( 0.0 ) );
        os << buf;
    }
    os << "</g>\n";
}

} // namespace

const char *
outcomeColour( const std::size_t index,
               const std::string & label )
{
    static const char * const PALETTE[] = {
        "#ffe119", "#e6194b", "#42d4f4", "#f58231", "#911eb4",
        "#f032e6", "#ffffff", "#9a6324", "#000075", "#aaffc3",
    };
    // The cycle limit's outcome is grey whatever its index, so it looks the same in every drill.
    // The label must stay equal to Drill::TIME_OUT.
    if ( label == "time_out" )
    {
        return "#a9a9a9";
    }
    // Beyond ten outcomes the colours repeat: index 12 gets the same one as index 2.
    return PALETTE[index % ( sizeof( PALETTE ) / sizeof( PALETTE[0] ) )];
}

void
writeEpisodeSvg( std::ostream & os,
                 const std::vector< EpisodePoint > & points,
                 const EpisodeSummary & summary,
                 const std::string & title,
                 const std::size_t max_points )
{
    const double width = FIELD_W;
    const double height = HEAD + FIELD_H + FOOT;
    char buf[256];

    std::snprintf( buf, sizeof( buf ),
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                   "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"14\">\n",
                   width, height, width, height );
    os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << buf;
    os << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

    // The limit cuts only the paths and dots. The title's count, the bar and the legend still
    // cover all episodes of the summary.
    const std::size_t drawn = std::min( points.size(), max_points );
    os << "<text x=\"8\" y=\"22\" font-size=\"16\">";
    escape( os, title );
    std::snprintf( buf, sizeof( buf ), " \xe2\x80\x94 %ld episodes", summary.episodes() );
    os << buf;
    if ( drawn < points.size() )
    {
        std::snprintf( buf, sizeof( buf ), " (the first %zu drawn)", drawn );
        os << buf;
    }
    os << "</text>\n";

    field( os );

    // paths first, then the rings and dots on top of every path
    const std::vector< EpisodeSummary::Outcome > & outcomes = summary.outcomes();
    // An index outside the summary's outcomes gets an empty label and thus a palette colour,
    // instead of reading past the end of the list.
    const auto colour = [&]( const std::size_t i ) {
        return outcomeColour( i, i < outcomes.size() ? outcomes[i].label : std::string() );
    };
    os << "<g stroke-width=\"1.2\" stroke-opacity=\"0.6\">\n";
    for ( std::size_t i = 0; i < drawn; ++i )
    {
        double x0, y0, x1, y1;
        // A line needs both ends, so an episode with one unknown end has no path. The next loop
        // tests the ends separately and still marks the known one.
        if ( ! to_drawing( points[i].start, &x0, &y0 ) || ! to_drawing( points[i].end, &x1, &y1 ) ) continue;
        std::snprintf( buf, sizeof( buf ), "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n",
                       x0, y0, x1, y1, colour( points[i].outcome ) );
        os << buf;
    }
    os << "</g>\n<g stroke-width=\"1.2\">\n";
    for ( std::size_t i = 0; i < drawn; ++i )
    {
        double x, y;
        const char * c = colour( points[i].outcome );
        // A hollow ring marks the start, a filled dot the end.
        if ( to_drawing( points[i].start, &x, &y ) )
        {
            std::snprintf( buf, sizeof( buf ), "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"none\" stroke=\"%s\"/>\n",
                           x, y, c );
            os << buf;
        }
        if ( to_drawing( points[i].end, &x, &y ) )
        {
            std::snprintf( buf, sizeof( buf ), "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\" stroke=\"#000000\" stroke-width=\"0.4\"/>\n",
                           x, y, c );
            os << buf;
        }
    }
    os << "</g>\n";

    // the bar of shares and its legend
    const double bar_y = HEAD + FIELD_H + 14.0;
    const double bar_h = 22.0;
    const long total = summary.episodes();
    double x = 0.0;
    for ( std::size_t i = 0; i < outcomes.size(); ++i )
    {
        // Outcomes that were declared but never happened take no room in the bar, though the
        // legend lists them. Testing total first also keeps the division below from seeing zero.
        if ( total <= 0 || outcomes[i].count <= 0 ) continue;
        // Each part starts where the last one ended. With counts 3 and 1, the first fills three
        // quarters of the width and the second the rest.
        const double w = width * static_cast< double >( outcomes[i].count ) / static_cast< double >( total );
        std::snprintf( buf, sizeof( buf ), "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
                       x, bar_y, w, bar_h, colour( i ) );
        os << buf;
        x += w;
    }
    // The frame is drawn last, over the coloured parts, and set in by half a pixel so that its
    // one-pixel stroke is not cut off at the sides.
    std::snprintf( buf, sizeof( buf ), "<rect x=\"0.5\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#000000\"/>\n",
                   bar_y, width - 1.0, bar_h );
    os << buf;

    double lx = 8.0;
    double ly = bar_y + bar_h + 26.0;
    for ( std::size_t i = 0; i < outcomes.size(); ++i )
    {
        const double share = ( total > 0 ? 100.0 * static_cast< double >( outcomes[i].count )
                               / static_cast< double >( total ) : 0.0 );
        // SVG text is not measured here, so the width is estimated: 9 pixels per byte of the label
        // plus 14 characters for share and count. A label of 4 bytes takes 14 + 9 * 18 = 176
        // pixels.
        const double item_w = 14.0 + 9.0 * static_cast< double >( outcomes[i].label.size() + 14 );
        // Starts a new row when the item would not fit. The second condition keeps an item wider
        // than the whole picture from leaving an empty row before it.
        if ( lx + item_w > width && lx > 8.0 )
        {
            lx = 8.0;
            ly += 20.0;
        }
        std::snprintf( buf, sizeof( buf ), "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"%s\"/>\n",
                       lx, ly - 11.0, colour( i ) );
        os << buf;
        std::snprintf( buf, sizeof( buf ), "<text x=\"%.1f\" y=\"%.1f\">", lx + 16.0, ly );
        os << buf;
        escape( os, outcomes[i].label );
        std::snprintf( buf, sizeof( buf ), " %.1f%% (%ld)</text>\n", share, outcomes[i].count );
        os << buf;
        lx += item_w;
    }

    os << "</svg>\n";
}

bool
writeEpisodeSvgFile( const std::string & path,
                     const std::vector< EpisodePoint > & points,
                     const EpisodeSummary & summary,
                     const std::string & title,
                     const std::size_t max_points,
                     std::string * error )
{
    FileReplacement replacement( path );
    if ( replacement.isOpen() )
    {
        // Writes to the path the replacement provides, not to the given path directly. Binary mode
        // keeps line ends the same on every platform.
        std::ofstream os( replacement.writePath(), std::ios::out | std::ios::trunc | std::ios::binary );
        if ( ! os.is_open() )
        {
            replacement.fail( errno );
        }
        else
        {
            // Cleared so that a failure below does not report a leftover error number from some
            // earlier call.
            errno = 0;
            writeEpisodeSvg( os, points, summary, title, max_points );
            // Pushes the buffered text out now, so that a write error shows in the stream state
            // before the file is closed. Closing can fail on its own and is tested separately.
            os.flush();
            if ( ! os )
            {
                replacement.fail( errno );
            }
            errno = 0;
            os.close();
            if ( ! os )
            {
                replacement.fail( errno );
            }
        }
        replacement.commit();
    }
    // Failures of opening, writing and committing are all read from the replacement here. error
    // may be null when the caller wants only the result.
    if ( ! replacement.error().empty() )
    {
        if ( error ) *error = replacement.error();
        return false;
    }
    return true;
}

bool
writeEpisodeSvgFile( const std::string & path,
                     const std::vector< EpisodePoint > & points,
                     const EpisodeSummary & summary,
                     const std::string & title,
                     std::string * error )
{
    // The overload without a limit draws at most 20000 episodes, which bounds the size of the
    // picture of a long run.
    return writeEpisodeSvgFile( path, points, summary, title, 20000, error );
}

} // namespace vesk

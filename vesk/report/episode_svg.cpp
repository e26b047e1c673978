// -*-c++-*-

/*!
  \file episode_svg.cpp
  \brief A picture of a run.
*/

#include "episode_svg.h"

#include "episode_summary.h"

#include <vesk/internal/file_replacement.h>
#include <vesk/internal/text.h>
#include <vesk/results/episode_record.h>
#include <vesk/results/trajectory.h>
#include <vesk/simparam/server_param.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <utility>

namespace vesk {

namespace {

// Field coordinates have their origin at the centre spot, so the boundary lines lie at plus and
// minus these halves.
constexpr double HALF_LENGTH = ServerParam::DEFAULT_PITCH_LENGTH * 0.5;
constexpr double HALF_WIDTH = ServerParam::DEFAULT_PITCH_WIDTH * 0.5;
constexpr double WORLD_MARGIN = 5.0; //!< metres beyond the lines that can be drawn
constexpr double ZOOM_MARGIN = 3.0;  //!< metres around what is drawn
constexpr double MIN_SPAN_X = 24.0;  //!< the smallest part of the field shown
constexpr double MIN_SPAN_Y = 16.0;
constexpr double MAX_FIELD_W = 880.0; //!< pixels of the drawing at most
constexpr double MAX_FIELD_H = 560.0;
constexpr double MAX_SCALE = 24.0;  //!< pixels per metre at most
constexpr double MIN_WIDTH = 640.0; //!< the picture's width at least (for the bar and legend)
constexpr double HEAD = 34.0;       //!< pixels above the field for the title
constexpr double FOOT = 118.0;      //!< pixels below it for the bar and legend

bool
finite( const Vector2D & p )
{
    return std::isfinite( p.x ) && std::isfinite( p.y );
}

//! the part of the field drawn and where it goes
struct View {
    // The defaults show the whole pitch with its margin; make_view() keeps them when there is no
    // point to zoom in on.
    double x0 = -HALF_LENGTH - WORLD_MARGIN;
    double y0 = -HALF_WIDTH - WORLD_MARGIN;
    double x1 = HALF_LENGTH + WORLD_MARGIN;
    double y1 = HALF_WIDTH + WORLD_MARGIN;
    double scale = 1.0;
    double ox = 0.0;    //!< pixels left of the drawing
    double width = 0.0; //!< the picture's
    double field_w = 0.0;
    double field_h = 0.0;

    // The only conversions from metres to pixels. y is not flipped: a larger y lies lower in the
    // picture, as SVG counts it.
    double px( const double x ) const { return ox + ( x - x0 ) * scale; }
    double py( const double y ) const { return HEAD + ( y - y0 ) * scale; }

    //! the point in pixels, clamped to the drawing; false when it is not a number
    bool map( const Vector2D & p, double * x, double * y ) const
    {
        // On false the two outputs are left unset, so callers have to skip the point.
        if ( ! finite( p ) ) return false;
        *x = px( std::max( x0, std::min( x1, p.x ) ) );
        *y = py( std::max( y0, std::min( y1, p.y ) ) );
        return true;
    }
};

//! [lo, hi] widened to span at least min, within [-limit, limit]
void
widen( double * lo, double * hi, const double min, const double limit )
{
    *lo = std::max( *lo, -limit );
    *hi = std::min( *hi, limit );
    // What is missing is shared between both ends, and an end that passes the limit is moved back
    // with the surplus given to the other. For 50 to 54 with min 24 and limit 60: 20 missing gives
    // 40 to 64, then 36 to 60, still 24 wide.
    const double missing = min - ( *hi - *lo );
    if ( missing > 0.0 )
    {
        *lo -= missing * 0.5;
        *hi += missing * 0.5;
        if ( *lo < -limit )
        {
            *hi += -limit - *lo;
            *lo = -limit;
        }
        if ( *hi > limit )
        {
            *lo -= *hi - limit;
            *hi = limit;
        }
        *lo = std::max( *lo, -limit );
    }
}

// Finds the box around everything that will be drawn, widens it, and derives the scale and the
// offsets from it. All the drawing helpers depend on this one result, so whatever is drawn later
// should be taken into account here too.
View
make_view( const EpisodePicture & picture )
{
    View v;
    const double wx = HALF_LENGTH + WORLD_MARGIN;
    const double wy = HALF_WIDTH + WORLD_MARGIN;
    // The bounds start inside out, so the first point taken sets all four of them.
    double x0 = wx, y0 = wy, x1 = -wx, y1 = -wy;
    bool any = false;
    const auto take = [&]( const Vector2D & p ) {
        if ( ! finite( p ) ) return;
        // Clamping means that one far stray point can stretch the view to the margin of the pitch
        // at most.
        const double x = std::max( -wx, std::min( wx, p.x ) );
        const double y = std::max( -wy, std::min( wy, p.y ) );
        x0 = std::min( x0, x );
        x1 = std::max( x1, x );
        y0 = std::min( y0, y );
        y1 = std::max( y1, y );
        any = true;
    };
    for ( const EpisodePoint & e : picture.episodes() )
    {
        take( e.start );
        // The point where the ball left is preferred to the last one, the same choice end_of()
        // makes when the marks are drawn.
        take( finite( e.out ) ? e.out : e.end );
        // Paths and players of all episodes lie in two shared vectors; an episode knows its part
        // by beginning and size.
        for ( std::size_t i = 0; i < e.path_size; ++i ) take( picture.pathPoints()[e.path_begin + i] );
        for ( std::size_t i = 0; i < e.players_size; ++i ) take( picture.players()[e.players_begin + i].pos );
    }
    // With nothing taken the bounds are still inside out and would give a negative size, so the
    // defaults stay.
    if ( any )
    {
        x0 -= ZOOM_MARGIN;
        x1 += ZOOM_MARGIN;
        y0 -= ZOOM_MARGIN;
        y1 += ZOOM_MARGIN;
        widen( &x0, &x1, MIN_SPAN_X, wx );
        widen( &y0, &y1, MIN_SPAN_Y, wy );
        v.x0 = x0;
        v.x1 = x1;
        v.y0 = y0;
        v.y1 = y1;
    }
    const double w = v.x1 - v.x0;
    const double h = v.y1 - v.y0;
    // The tightest of three limits wins. For 24 by 16 m, 880 / 24 and 560 / 16 both exceed 24, so
    // the scale is 24 pixels per metre and the field 576 by 384. The picture is still 640 wide,
    // which leaves 32 pixels on each side.
    v.scale = std::min( MAX_SCALE, std::min( MAX_FIELD_W / w, MAX_FIELD_H / h ) );
    v.field_w = w * v.scale;
    v.field_h = h * v.scale;
    v.width = std::max( MIN_WIDTH, v.field_w );
    v.ox = ( v.width - v.field_w ) * 0.5;
    return v;
}

// Takes any two opposite corners in metres. Sorting them matters because field() mirrors its boxes
// by sign, which swaps left and right, and an SVG rectangle may not have a negative width.
void
rect( std::ostream & os, const View & v, const double x0, const double y0, const double x1, const double y1 )
{
    char buf[160];
    std::snprintf( buf, sizeof( buf ), "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n",
                   v.px( std::min( x0, x1 ) ), v.py( std::min( y0, y1 ) ), std::fabs( x1 - x0 ) * v.scale,
                   std::fabs( y1 - y0 ) * v.scale );
    os << buf;
}

//! the grass of the part shown and every line of the pitch, cut to that part
void
field( std::ostream & os, const View & v )
{
    const ServerParam & SP = ServerParam::instance();
    const double goal_half = SP.goalWidth() * 0.5;
    const double pa_l = ServerParam::DEFAULT_PENALTY_AREA_LENGTH;
    const double pa_w = ServerParam::DEFAULT_PENALTY_AREA_WIDTH * 0.5;
    const double ga_l = ServerParam::DEFAULT_GOAL_AREA_LENGTH;
    const double ga_w = ServerParam::DEFAULT_GOAL_AREA_WIDTH * 0.5;
    const double depth = ServerParam::DEFAULT_GOAL_DEPTH;
    char buf[240];

    // The clip region and the grass are the same rectangle. The lines below are given for the
    // whole pitch, and the clip cuts off what lies outside the part shown.
    std::snprintf( buf, sizeof( buf ),
                   "<defs><clipPath id=\"vesk-view\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>"
                   "</clipPath></defs>\n"
                   "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#3c8c3c\"/>\n",
                   v.ox, HEAD, v.field_w, v.field_h, v.ox, HEAD, v.field_w, v.field_h );
    os << buf;
    // Two groups are opened but only the inner one is closed in this function. The clip group
    // stays open so that players, paths and marks are clipped as well; writeEpisodeSvg() closes it
    // after the scale bar.
    os << "<g clip-path=\"url(#vesk-view)\">\n<g fill=\"none\" stroke=\"#ffffff\" stroke-width=\"1.5\">\n";
    rect( os, v, -HALF_LENGTH, -HALF_WIDTH, HALF_LENGTH, HALF_WIDTH );
    std::snprintf( buf, sizeof( buf ), "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", v.px( 0.0 ),
                   v.py( -HALF_WIDTH ), v.px( 0.0 ), v.py( HALF_WIDTH ) );
    os << buf;
    std::snprintf( buf, sizeof( buf ), "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>\n", v.px( 0.0 ), v.py( 0.0 ),
                   ServerParam::DEFAULT_CENTER_CIRCLE_R * v.scale );
    os << buf;
    // Each end of the pitch is the other one mirrored: s is -1 for the left and 1 for the right.
    // The goal box adds its depth outwards, the two areas subtract their length inwards.
    for ( const double s : { -1.0, 1.0 } )
    {
        rect( os, v, s * HALF_LENGTH, -pa_w, s * ( HALF_LENGTH - pa_l ), pa_w );
        rect( os, v, s * HALF_LENGTH, -ga_w, s * ( HALF_LENGTH - ga_l ), ga_w );
        rect( os, v, s * HALF_LENGTH, -goal_half, s * ( HALF_LENGTH + depth ), goal_half );
        std::snprintf( buf, sizeof( buf ), "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.5\" fill=\"#ffffff\"/>\n",
                       v.px( s * ( HALF_LENGTH - ServerParam::DEFAULT_PENALTY_SPOT_DIST ) ), v.py( 0.0 ) );
        os << buf;
    }
    os << "</g>\n";
}

//! a bar of 5 or 10 m in the drawing's lower left corner
void
scale_bar( std::ostream & os, const View & v )
{
    // The longer bar is used once more than 45 m are visible, so the bar stays readable at either
    // zoom.
    const double metres = ( v.x1 - v.x0 > 45.0 ? 10.0 : 5.0 );
    const double x = v.ox + 10.0;
    const double y = HEAD + v.field_h - 10.0;
    char buf[320];
    std::snprintf(
        buf, sizeof( buf ),
        "<g stroke=\"#ffffff\" stroke-width=\"2\"><line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/></g>\n"
        "<text x=\"%.1f\" y=\"%.1f\" fill=\"#ffffff\" font-size=\"12\">%.0f m</text>\n",
        x, y, x + metres * v.scale, y, x + metres * v.scale + 5.0, y + 4.0, metres );
    os << buf;
}

} // namespace

//
// EpisodePicture
//

EpisodePicture::EpisodePicture( const std::size_t max_episodes )
    : M_max_episodes( max_episodes )
{ }

// Only prepares capacity, so that adding episodes seldom has to allocate. Four path points and two
// players per episode are estimates, not limits; the three last vectors are scratch space used by
// the thinning.
void
EpisodePicture::reserve( const std::size_t episodes )
{
    const std::size_t n = std::min( episodes, M_max_episodes );
    M_episodes.reserve( n );
    M_path.reserve( n * 4 );
    M_players.reserve( n * 2 );
    M_raw.reserve( 64 );
    M_keep.reserve( 64 );
    M_stack.reserve( 64 );
}

void
EpisodePicture::add( const EpisodePoint & point )
{
    // Counted even when the point is then turned away, since the title compares this number with
    // the episodes kept to say how many were drawn.
    ++M_offered;
    if ( M_episodes.size() >= M_max_episodes ) return;
    EpisodePoint p = point;
    // Any ranges the given point carries refer to some other picture's vectors, so they are reset
    // to empty ones here. Such an episode is drawn as a straight line from start to end.
    p.path_begin = M_path.size();
    p.path_size = 0;
    p.players_begin = M_players.size();
    p.players_size = 0;
    M_episodes.push_back( p );
}

void
addEpisodes( const std::vector< EpisodeRecord > & records,
             const std::vector< TrajectoryData > & trajectories,
             EpisodeSummary & summary,
             EpisodePicture & picture )
{
    // Indexes the trajectories by run and index to avoid a search per record. It holds pointers
    // into the caller's vector and lives only for this call; of two trajectories with the same key
    // the later one is used.
    std::map< std::pair< int, long >, const TrajectoryData * > by_episode;
    for ( const TrajectoryData & t : trajectories ) by_episode[std::make_pair( t.run, t.index )] = &t;
    picture.reserve( records.size() );
    for ( const EpisodeRecord & r : records )
    {
        // The record is added to the summary first, so its label is certain to exist and indexOf()
        // below merely looks it up. That index becomes the episode's colour.
        summary.add( r );
        const auto t = by_episode.find( std::make_pair( r.run, r.index ) );
        picture.add( r, summary.indexOf( r.outcome ), t == by_episode.end() ? nullptr : t->second );
    }
}

void
EpisodePicture::add( const EpisodeRecord & record, const std::size_t outcome, const TrajectoryData * t )
{
    ++M_offered;
    if ( M_episodes.size() >= M_max_episodes ) return;
    EpisodePoint p;
    p.start = record.ball_start;
    p.end = record.ball_end;
    p.outcome = outcome;
    p.out = record.ball_out;
    // The beginnings are noted before anything is appended, and the sizes follow afterwards as the
    // growth of the vectors. Nothing else may append to them in between.
    p.path_begin = M_path.size();
    p.players_begin = M_players.size();
    if ( t && t->size() > 0 )
    {
        // from the start through every observation before the one that
        // showed the ball out (its placement, or beyond the line), to where it left
        M_raw.clear();
        if ( finite( record.ball_start ) ) M_raw.push_back( record.ball_start );
        for ( std::size_t i = 0; i < t->size(); ++i )
        {
            // A negative out_cycle means the ball never left. With cycles 10, 11, 12 and out_cycle
            // 12, the first two positions are taken and the loop stops; the path then ends at
            // ball_out.
            if ( t->out_cycle >= 0 && t->cycles[i] >= t->out_cycle ) break;
            if ( finite( t->ball[i] ) ) M_raw.push_back( t->ball[i] );
        }
        // For a ball that stayed in, the recorded end closes the path, unless the last observation
        // is that very point, which would only add a segment of no length.
        if ( t->out_cycle < 0 && finite( record.ball_end ) && ( M_raw.empty() || M_raw.back() != record.ball_end ) )
        {
            M_raw.push_back( record.ball_end );
        }
        if ( finite( record.ball_out ) ) M_raw.push_back( record.ball_out );
        appendThinned();
        p.path_size = M_path.size() - p.path_begin;

        // The two vectors are parallel but may differ in length, so the shorter one sets the
        // bound. Only the first position of each player is used, and a player without a finite one
        // is left out.
        for ( std::size_t k = 0; k < t->players.size() && k < t->positions.size(); ++k )
        {
            if ( t->positions[k].empty() || ! finite( t->positions[k][0] ) ) continue;
            PicturePlayer pl;
            pl.side = t->players[k].side;
            pl.goalie = t->players[k].goalie;
            pl.pos = t->positions[k][0];
            M_players.push_back( pl );
        }
        p.players_size = M_players.size() - p.players_begin;
    }
    M_episodes.push_back( p );
}

// Moves the raw path in M_raw to the end of M_path with the less telling points left out. M_raw,
// M_keep and M_stack are members so that their memory is reused from one episode to the next.
void
EpisodePicture::appendThinned()
{
    const std::size_t n = M_raw.size();
    // Two points or fewer have nothing to thin. The early return also keeps n - 1 below from
    // wrapping around for an empty path.
    if ( n <= 2 )
    {
        M_path.insert( M_path.end(), M_raw.begin(), M_raw.end() );
        return;
    }
    // Douglas-Peucker: a point stays when it lies farther than the
    // tolerance from the line of the points kept around it; the tolerance
    // grows until at most MAX_PATH_POINTS stay
    double tolerance = PATH_TOLERANCE;
    std::size_t kept = 0;
    for ( int round = 0; round < 32; ++round )
    {
        // Each round starts afresh from the two end points, because a greater tolerance may drop
        // points the round before had kept.
        M_keep.assign( n, 0 );
        M_keep[0] = M_keep[n - 1] = 1;
        M_stack.clear();
        // The stack holds the spans still to be examined, which replaces recursion and its depth
        // on long paths.
        M_stack.emplace_back( 0, n - 1 );
        while ( ! M_stack.empty() )
        {
            const std::pair< std::size_t, std::size_t > span = M_stack.back();
            M_stack.pop_back();
            const Vector2D & a = M_raw[span.first];
            const Vector2D & b = M_raw[span.second];
            const Vector2D ab = b - a;
            const double len = ab.length();
            double far = -1.0;
            std::size_t at = span.first;
            for ( std::size_t i = span.first + 1; i < span.second; ++i )
            {
                const Vector2D ap = M_raw[i] - a;
                // The cross product divided by the length is the distance from the line through a
                // and b: for a (0,0), b (10,0) and a point (4,3) it is 30 / 10 = 3. When a and b
                // coincide there is no line, so the distance from a is taken.
                const double d = ( len > 1.0e-12 ? std::fabs( ab.x * ap.y - ab.y * ap.x ) / len : ap.length() );
                if ( d > far )
                {
                    far = d;
                    at = i;
                }
            }
            // The farthest point is kept and splits the span in two. Neighbouring points have none
            // between them, so far stays at -1 and the span ends there.
            if ( far > tolerance )
            {
                M_keep[at] = 1;
                M_stack.emplace_back( span.first, at );
                M_stack.emplace_back( at, span.second );
            }
        }
        kept = static_cast< std::size_t >( std::count( M_keep.begin(), M_keep.end(), 1 ) );
        if ( kept <= MAX_PATH_POINTS ) break;
        // Doubling reaches a small enough path in few rounds; the limit of 32 bounds the work, and
        // the last round's choice is used if it is ever reached.
        tolerance *= 2.0;
    }
    // Copying by index keeps the points in the order of time, whatever order the spans were
    // examined in.
    for ( std::size_t i = 0; i < n; ++i )
    {
        if ( M_keep[i] ) M_path.push_back( M_raw[i] );
    }
}

//
// the colours
//

const char *
outcomeColour( const std::size_t index, const std::string & label )
{
    static const char * const PALETTE[] = {
        "#ffe119", "#e6194b", "#42d4f4", "#f58231", "#911eb4", "#f032e6", "#ffffff", "#9a6324", "#000075", "#aaffc3",
    };
    // This label is always grey, wherever it stands in the list, so its index in the palette goes
    // unused. The other outcomes repeat colours after ten: index 12 has the colour of index 2.
    if ( label == "time_out" )
    {
        return "#a9a9a9";
    }
    return PALETTE[index % ( sizeof( PALETTE ) / sizeof( PALETTE[0] ) )];
}

//
// the picture
//

void
writeEpisodeSvg( std::ostream & os,
                 const EpisodePicture & picture,
                 const EpisodeSummary & summary,
                 const std::string & title )
{
    // The view is settled first, since the layout, the clip region and every mark are computed
    // from it.
    const View v = make_view( picture );
    const double width = v.width;
    const std::vector< EpisodeSummary::Outcome > & outcomes = summary.outcomes();

    // the legend's items, in rows as wide as the picture
    std::vector< std::pair< double, double > > legend;
    {
        double lx = 8.0;
        double ly = 0.0;
        for ( const EpisodeSummary::Outcome & o : outcomes )
        {
            // An estimate of the text's width: 9 pixels per character, with 14 characters allowed
            // for the share and count. A label of 4 letters takes 14 + 9 * 18 = 176 pixels, so
            // three fit in a row of 640 and the fourth starts the next row.
            const double item_w = 14.0 + 9.0 * static_cast< double >( o.label.size() + 14 );
            // The second test keeps an item wider than the picture from leaving an empty row
            // before it.
            if ( lx + item_w > width && lx > 8.0 )
            {
                lx = 8.0;
                ly += 20.0;
            }
            legend.emplace_back( lx, ly );
            lx += item_w;
        }
    }
    // The offset of the last row is the extra height needed; the first row already has its place
    // in FOOT.
    const double legend_h = ( legend.empty() ? 0.0 : legend.back().second );
    const double height = HEAD + v.field_h + FOOT + legend_h;
    char buf[320];

    std::snprintf( buf, sizeof( buf ),
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                   "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"14\">\n",
                   width, height, width, height );
    os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << buf;
    os << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

    const std::vector< EpisodePoint > & drawn = picture.episodes();
    os << "<text x=\"8\" y=\"22\" font-size=\"16\">";
    internal::writeHtmlText( os, title );
    std::snprintf( buf, sizeof( buf ), " \xe2\x80\x94 %ld episodes", summary.episodes() );
    os << buf;
    // Episodes beyond the picture's limit still count in the summary and the shares, so the title
    // tells that only some are drawn.
    if ( drawn.size() < picture.offered() )
    {
        std::snprintf( buf, sizeof( buf ), " (the first %zu drawn)", drawn.size() );
        os << buf;
    }
    os << "</text>\n";
    std::snprintf( buf, sizeof( buf ),
                   "<text x=\"%.1f\" y=\"22\" font-size=\"12\" text-anchor=\"end\" fill=\"#555555\">"
                   "x %.0f to %.0f m, y %.0f to %.0f m</text>\n",
                   width - 8.0, v.x0, v.x1, v.y0, v.y1 );
    os << buf;

    field( os, v );

    const auto colour = [&]( const std::size_t i ) {
        // A point may carry an index the summary does not have. The test prevents a read past the
        // labels, and the palette still yields a colour.
        return outcomeColour( i, i < outcomes.size() ? outcomes[i].label : std::string() );
    };
    const std::vector< Vector2D > & path = picture.pathPoints();
    const auto end_of = []( const EpisodePoint & e ) { return finite( e.out ) ? e.out : e.end; };

    // the players first, under the paths; then the paths; then the rings and dots on top
    os << "<g stroke-width=\"0.8\" fill-opacity=\"0.45\" stroke-opacity=\"0.7\">\n";
    for ( const EpisodePoint & e : drawn )
    {
        for ( std::size_t i = 0; i < e.players_size; ++i )
        {
            const PicturePlayer & p = picture.players()[e.players_begin + i];
            double x, y;
            if ( ! v.map( p.pos, &x, &y ) ) continue;
            const char * c = ( p.side == LEFT ? "#2f6df0" : "#111111" );
            // A goalie is a 6 pixel square, moved by 3 to centre it; the others are diamonds whose
            // outline starts at the top corner, 3.5 above the centre.
            if ( p.goalie )
            {
                std::snprintf( buf, sizeof( buf ),
                               "<rect x=\"%.1f\" y=\"%.1f\" width=\"6\" height=\"6\" fill=\"%s\" stroke=\"%s\"/>\n",
                               x - 3.0, y - 3.0, c, c );
            }
            else
            {
                std::snprintf( buf, sizeof( buf ),
                               "<path d=\"M%.1f %.1fl3.5 3.5l-3.5 3.5l-3.5 -3.5z\" fill=\"%s\" stroke=\"%s\"/>\n", x,
                               y - 3.5, c, c );
            }
            os << buf;
        }
    }
    os << "</g>\n<g fill=\"none\" stroke-width=\"1.3\" stroke-opacity=\"0.65\" stroke-linejoin=\"round\">\n";
    for ( const EpisodePoint & e : drawn )
    {
        std::string points;
        const auto point = [&]( const Vector2D & p ) {
            double x, y;
            if ( ! v.map( p, &x, &y ) ) return;
            char xy[48];
            std::snprintf( xy, sizeof( xy ), "%s%.1f,%.1f", points.empty() ? "" : " ", x, y );
            points += xy;
        };
        // Without a path the episode is still shown, as a straight line.
        if ( e.path_size > 0 )
        {
            for ( std::size_t i = 0; i < e.path_size; ++i ) point( path[e.path_begin + i] );
        }
        else
        {
            point( e.start );
            point( end_of( e ) );
        }
        // A space is written only between two points, so a text without one holds a single point
        // or none and makes no line.
        if ( points.find( ' ' ) == std::string::npos ) continue;
        os << "<polyline points=\"" << points << "\" stroke=\"" << colour( e.outcome ) << "\"/>\n";
    }
    os << "</g>\n<g stroke-width=\"1.2\">\n";
    // In each episode the filled end dot follows the open start ring, so it lies on top when both
    // are at the same place.
    for ( const EpisodePoint & e : drawn )
    {
        double x, y;
        const char * c = colour( e.outcome );
        if ( v.map( e.start, &x, &y ) )
        {
            std::snprintf( buf, sizeof( buf ),
                           "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"none\" stroke=\"%s\"/>\n", x, y, c );
            os << buf;
        }
        if ( v.map( end_of( e ), &x, &y ) )
        {
            std::snprintf(
                buf, sizeof( buf ),
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\" stroke=\"#000000\" stroke-width=\"0.4\"/>\n", x, y,
                c );
            os << buf;
        }
    }
    os << "</g>\n";
    scale_bar( os, v );
    // Closes the clip group that field() left open. The bar and the legend lie below the field and
    // would be cut away if they were written before this.
    os << "</g>\n";

    // the bar of shares and its legend
    const double bar_y = HEAD + v.field_h + 14.0;
    const double bar_h = 22.0;
    const long total = summary.episodes();
    double x = 0.0;
    for ( std::size_t i = 0; i < outcomes.size(); ++i )
    {
        if ( total <= 0 || outcomes[i].count <= 0 ) continue;
        // Each part is the outcome's share of the full width: 3 of 8 episodes in 640 pixels give
        // 240. The sum in x is kept unrounded, so rounding errors do not add up along the bar.
        const double w = width * static_cast< double >( outcomes[i].count ) / static_cast< double >( total );
        std::snprintf( buf, sizeof( buf ), "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
                       x, bar_y, w, bar_h, colour( i ) );
        os << buf;
        x += w;
    }
    std::snprintf( buf, sizeof( buf ),
                   "<rect x=\"0.5\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#000000\"/>\n",
                   bar_y, width - 1.0, bar_h );
    os << buf;

    const double legend_y = bar_y + bar_h + 26.0;
    for ( std::size_t i = 0; i < outcomes.size(); ++i )
    {
        const double share =
            ( total > 0 ? 100.0 * static_cast< double >( outcomes[i].count ) / static_cast< double >( total ) : 0.0 );
        // The legend was laid out in the order of the outcomes, one entry each, so the same index
        // serves both.
        const double lx = legend[i].first;
        const double ly = legend_y + legend[i].second;
        std::snprintf( buf, sizeof( buf ), "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"%s\"/>\n", lx,
                       ly - 11.0, colour( i ) );
        os << buf;
        std::snprintf( buf, sizeof( buf ), "<text x=\"%.1f\" y=\"%.1f\">", lx + 16.0, ly );
        os << buf;
        // Labels may be of any length, so they go directly to the stream and never through the
        // fixed buffer.
        internal::writeHtmlText( os, outcomes[i].label );
        std::snprintf( buf, sizeof( buf ), " %.1f%% (%ld)</text>\n", share, outcomes[i].count );
        os << buf;
    }
    // what the marks are
    const double ly = legend_y + legend_h + 22.0;
    // The key to the marks stands below the last row of the legend, however many rows there are,
    // and its symbols repeat the shapes used in the field.
    std::snprintf( buf, sizeof( buf ),
                   "<g font-size=\"12\" fill=\"#333333\">"
                   "<circle cx=\"12\" cy=\"%.1f\" r=\"3\" fill=\"none\" stroke=\"#333333\"/>"
                   "<text x=\"20\" y=\"%.1f\">start</text>"
                   "<circle cx=\"62\" cy=\"%.1f\" r=\"3\" fill=\"#333333\"/>"
                   "<text x=\"70\" y=\"%.1f\">where the ball left the field, or ended</text>",
                   ly - 4.0, ly, ly - 4.0, ly );
    os << buf;
    std::snprintf( buf, sizeof( buf ),
                   "<path d=\"M312 %.1fl3.5 3.5l-3.5 3.5l-3.5 -3.5z\" fill=\"#2f6df0\"/>"
                   "<path d=\"M324 %.1fl3.5 3.5l-3.5 3.5l-3.5 -3.5z\" fill=\"#111111\"/>"
                   "<rect x=\"333\" y=\"%.1f\" width=\"6\" height=\"6\" fill=\"#777777\"/>"
                   "<text x=\"344\" y=\"%.1f\">players where they began: left, right; goalie</text></g>\n",
                   ly - 7.5, ly - 7.5, ly - 7.0, ly );
    os << buf;

    os << "</svg>\n";
}

namespace {

//! the picture of the points, at most max_points of them
EpisodePicture
picture_of( const std::vector< EpisodePoint > & points, const std::size_t max_points )
{
    // The limit is fixed on construction. Points past it are not stored but are still counted as
    // offered, which leads to the note in the title.
    EpisodePicture picture( max_points );
    picture.reserve( points.size() );
    for ( const EpisodePoint & p : points ) picture.add( p );
    return picture;
}

} // namespace

void
writeEpisodeSvg( std::ostream & os,
                 const std::vector< EpisodePoint > & points,
                 const EpisodeSummary & summary,
                 const std::string & title,
                 const std::size_t max_points )
{
    // The temporary picture lives until the call has returned, so passing it by reference is
    // sound.
    writeEpisodeSvg( os, picture_of( points, max_points ), summary, title );
}

bool
writeEpisodeSvgFile( const std::string & path,
                     const EpisodePicture & picture,
                     const EpisodeSummary & summary,
                     const std::string & title,
                     std::string * error )
{
    return internal::writeWholeFile(
        path, [&]( std::ostream & os ) { writeEpisodeSvg( os, picture, summary, title ); }, error );
}

bool
writeEpisodeSvgFile( const std::string & path,
                     const std::vector< EpisodePoint > & points,
                     const EpisodeSummary & summary,
                     const std::string & title,
                     const std::size_t max_points,
                     std::string * error )
{
    return writeEpisodeSvgFile( path, picture_of( points, max_points ), summary, title, error );
}

// The short form for points, with a limit of 20000 episodes drawn.
bool
writeEpisodeSvgFile( const std::string & path,
                     const std::vector< EpisodePoint > & points,
                     const EpisodeSummary & summary,
                     const std::string & title,
                     std::string * error )
{
    return writeEpisodeSvgFile( path, points, summary, title, 20000, error );
}

} // namespace vesk

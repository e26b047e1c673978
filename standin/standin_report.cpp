// -*-c++-*-

/*!
  \file standin_report.cpp
  \brief Drill statistics and the SVG picture of a run.
*/

#include "standin_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace standin {

namespace {

// Keeps a bounded log of ball launches and player moves and renders it as text lines and as an SVG
// drawing. A ball move with velocity opens a launch; each later step extends its path until a
// player can kick the ball or the next ball move closes it. Only the newest launch is watched, so
// moves and steps must be reported in the order they happen. The totals are counted apart from the
// stored lists, and both outputs read the log without changing it.
constexpr double SCALE = 8.0;   // pixels per metre
// Half the drawn width and, below, half the height: 52.5 + 5 and 34 + 5. The field is thus 920 by
// 624 pixels, and the legend makes the picture 680 high.
constexpr double HALF_X = 57.5; // drawn area: pitch plus 5 m
constexpr double HALF_Y = 39.0;
constexpr double LEGEND = 56.0; // pixels below the field
constexpr double ARROW_METRES_PER_SPEED = 6.0;
constexpr double PI = 3.14159265358979323846;

// Clamps first, so a point far outside still lands on the picture's edge: -57.5 gives 0, 0 gives
// 460, and 70 gives 920 like 57.5.
double
px( const double x )
{
    return ( std::max( -HALF_X, std::min( HALF_X, x ) ) + HALF_X ) * SCALE;
}
// The sign of y is kept, so positive y is drawn downwards, as SVG counts: -34 gives 40 and 34
// gives 584.
double
py( const double y )
{
    return ( std::max( -HALF_Y, std::min( HALF_Y, y ) ) + HALF_Y ) * SCALE;
}

// The local stream leaves the caller's number format alone. NaN and infinity become 0.0, since
// "nan" or "inf" would not be valid SVG coordinates.
std::string
num( const double v )
{
    std::ostringstream os;
    os.setf( std::ios::fixed );
    os.precision( 1 );
    os << ( std::isfinite( v ) ? v : 0.0 );
    return os.str();
}

// One pass over the input, so the ampersand of an inserted entity is not escaped again. The
// unsigned cast keeps UTF-8 bytes from 0x80 up; as negative chars they would turn into '?'.
std::string
xml_escape( const std::string & text )
{
    std::string out;
    for ( const char c : text )
    {
        switch ( c )
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default:
            // control bytes are not allowed in XML text
            out += ( static_cast< unsigned char >( c ) < 0x20 ) ? '?' : c;
        }
    }
    return out;
}

// Exact comparison without tolerance: even a tiny velocity makes a ball move a launch.
bool
is_zero( const Vec & v )
{
    return v.x == 0.0 && v.y == 0.0;
}

} // namespace

// Copies the players as they stand now, so construct the report before the run moves them.
Report::Report( const Field & field )
    : M_initial( field.players() )
{ }

void
Report::ballMove( const long cycle, const Vec & pos, const Vec & vel )
{
    // Any ball move ends the watch on the launch before it, even one that is not stored itself. If
    // nobody had reached that ball, its kickable_after stays -1.
    if ( ! M_launches.empty() ) M_launches.back().open = false;

    if ( is_zero( vel ) )
    {
        // A resting ball counts as a reset only at the centre spot; placed elsewhere it is neither
        // a reset nor a launch.
        if ( std::fabs( pos.x ) < 1.0e-6 && std::fabs( pos.y ) < 1.0e-6 ) ++M_resets;
        return;
    }

    ++M_launch_count;
    if ( M_launches.size() >= MAX_LAUNCHES ) return;
    Launch l;
    l.cycle = cycle;
    l.pos = pos;
    l.vel = vel;
    // The size is still that of the list without this launch, so the first 400 launches get a
    // path. Later ones are timed all the same.
    if ( M_launches.size() < MAX_PATHS ) l.path.push_back( pos );
    M_launches.push_back( l );
}

void
Report::playerMove( const long cycle, const char side, const int unum, const Vec & pos )
{
    ++M_player_move_count;
    if ( M_player_moves.size() >= MAX_PLAYER_MOVES ) return;
    PlayerMove m;
    m.cycle = cycle;
    m.side = side;
    m.unum = unum;
    m.pos = pos;
    M_player_moves.push_back( m );
}

void
Report::afterStep( const Field & field )
{
    if ( M_launches.empty() ) return;
    Launch & l = M_launches.back();
    // Steps that have not passed the launch cycle are ignored, so a measured delay is at least 1.
    if ( ! l.open || field.cycle() <= l.cycle ) return;

    // Here the launch is already in the list, hence <= where ballMove uses <: the 400th launch
    // still gets its path. A full path stops growing, but the watch goes on.
    if ( M_launches.size() <= MAX_PATHS && l.path.size() < MAX_PATH_POINTS )
    {
        l.path.push_back( field.ballPos() );
    }
    if ( field.existKickablePlayer() )
    {
        // A launch at cycle 100 with a kickable ball at 107 gives 7. Closing it keeps this first
        // value from being overwritten later.
        l.kickable_after = field.cycle() - l.cycle;
        l.open = false;
    }
}

void
Report::printSummary( std::ostream & os, const Field & field ) const
{
    long kickable = 0;
    long total = 0;
    // -1 means no value yet, and is printed as such when no stored launch was reached.
    long min_k = -1;
    long max_k = -1;
    for ( const Launch & l : M_launches )
    {
        if ( l.kickable_after < 0 ) continue;
        ++kickable;
        total += l.kickable_after;
        min_k = ( min_k < 0 ) ? l.kickable_after : std::min( min_k, l.kickable_after );
        max_k = std::max( max_k, l.kickable_after );
    }
    // The cast avoids integer division: 7 cycles over 2 launches give 3.5. With no kickable launch
    // the mean is 0.0.
    const double mean = kickable > 0 ? static_cast< double >( total ) / kickable : 0.0;

    os << "standin: summary cycles=" << field.cycle() << " resets=" << M_resets << " launches=" << M_launch_count
       << " kickable=" << kickable << " mean_cycles_to_kickable=" << num( mean ) << " min_cycles_to_kickable=" << min_k
       << " max_cycles_to_kickable=" << max_k << " player_moves=" << M_player_move_count
       << " final_mode=" << field.mode() << '\n';
    os << "standin: play score=" << field.scoreLeft() << '-' << field.scoreRight() << " kicks=" << field.kicks()
       << " catches=" << field.catches() << '\n';

    long index = 0;
    for ( const Launch & l : M_launches )
    {
        // Launches 1 to 500 are listed; the 501st only triggers the closing note.
        if ( ++index > static_cast< long >( MAX_LAUNCH_LINES ) )
        {
            os << "standin: launches beyond " << MAX_LAUNCH_LINES << " not listed\n";
            break;
        }
        const double speed = std::hypot( l.vel.x, l.vel.y );
        // Degrees from -180 to 180, with positive angles towards positive y: velocity (0, 1) gives
        // 90.
        const double dir = std::atan2( l.vel.y, l.vel.x ) * 180.0 / PI;
        os << "standin: launch " << index << " cycle=" << l.cycle << " x=" << num( l.pos.x ) << " y=" << num( l.pos.y )
           << " speed=" << num( speed ) << " dir=" << num( dir ) << " kickable_after=" << l.kickable_after << '\n';
    }
    os.flush();
}

bool
Report::writeSvg( const std::string & path, const Field & field ) const
{
    std::ofstream out( path );
    if ( ! out ) return false;

    const double width = 2.0 * HALF_X * SCALE;
    const double height = 2.0 * HALF_Y * SCALE;
    const FieldConfig & cfg = field.config();
    const char * const LEFT_COLOUR = "#ffd700";
    const char * const RIGHT_COLOUR = "#e8413c";

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num( width ) << "\" height=\""
        << num( height + LEGEND ) << "\" viewBox=\"0 0 " << num( width ) << ' ' << num( height + LEGEND )
        << "\" font-family=\"sans-serif\">\n"
        << "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\""
        << " markerWidth=\"6\" markerHeight=\"6\" orient=\"auto\">"
        << "<path d=\"M0,0 L10,5 L0,10 z\" fill=\"#00bfff\"/></marker></defs>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << num( width ) << "\" height=\"" << num( height )
        << "\" fill=\"#3a7d3a\"/>\n";

    // pitch lines
    auto rect = [&]( double x1, double y1, double x2, double y2 ) {
        // SVG wants the top left corner and a size that is not negative, so any two opposite
        // corners will do: x from 52.5 to 36 starts at pixel 748 and is 132 wide. The size is not
        // clamped, so keep corners inside the drawn area.
        out << "<rect x=\"" << num( px( std::min( x1, x2 ) ) ) << "\" y=\"" << num( py( std::min( y1, y2 ) ) )
            << "\" width=\"" << num( std::fabs( x2 - x1 ) * SCALE ) << "\" height=\""
            << num( std::fabs( y2 - y1 ) * SCALE ) << "\"/>\n";
    };
    const double goal_half = field.goalWidth() * 0.5;
    out << "<g fill=\"none\" stroke=\"#ffffff\" stroke-width=\"1.5\">\n";
    rect( -52.5, -34.0, 52.5, 34.0 );
    out << "<line x1=\"" << num( px( 0 ) ) << "\" y1=\"" << num( py( -34 ) ) << "\" x2=\"" << num( px( 0 ) )
        << "\" y2=\"" << num( py( 34 ) ) << "\"/>\n"
        << "<circle cx=\"" << num( px( 0 ) ) << "\" cy=\"" << num( py( 0 ) ) << "\" r=\"" << num( 9.15 * SCALE )
        << "\"/>\n";
    // The sign mirrors penalty area, goal area and goal to both ends.
    for ( const double s : { -1.0, 1.0 } )
    {
        rect( s * 52.5, -20.16, s * 36.0, 20.16 );
        rect( s * 52.5, -9.16, s * 47.0, 9.16 );
        rect( s * 52.5, -goal_half, s * 54.94, goal_half );
    }
    out << "</g>\n";

    // ball paths of the launches, with the launch direction as an arrow
    out << "<g fill=\"none\">\n";
    std::size_t drawn = 0;
    for ( const Launch & l : M_launches )
    {
        if ( drawn++ >= MAX_PATHS ) break;
        if ( l.path.size() >= 2 )
        {
            out << "<polyline stroke=\"#ffffff\" stroke-opacity=\"0.55\" stroke-width=\"1\" points=\"";
            for ( const Vec & p : l.path ) out << num( px( p.x ) ) << ',' << num( py( p.y ) ) << ' ';
            out << "\"/>\n";
        }
        // A speed of 2.5 draws an arrow 15 m long. A tip outside the drawn area is pulled to the
        // edge, each axis by itself.
        const Vec tip = { l.pos.x + l.vel.x * ARROW_METRES_PER_SPEED, l.pos.y + l.vel.y * ARROW_METRES_PER_SPEED };
        out << "<line stroke=\"#00bfff\" stroke-width=\"1.5\" marker-end=\"url(#arrow)\" x1=\"" << num( px( l.pos.x ) )
            << "\" y1=\"" << num( py( l.pos.y ) ) << "\" x2=\"" << num( px( tip.x ) ) << "\" y2=\""
            << num( py( tip.y ) ) << "\"/>\n";
        if ( l.kickable_after >= 0 && ! l.path.empty() )
        {
            // afterStep stores the position before testing for a kickable player, so the last
            // point is where the ball became kickable, unless the path was already full.
            const Vec & k = l.path.back();
            out << "<circle stroke=\"#ff8c00\" stroke-width=\"1.5\" r=\"4\" cx=\"" << num( px( k.x ) ) << "\" cy=\""
                << num( py( k.y ) ) << "\"/>\n";
        }
    }
    out << "</g>\n";

    // where the trainer placed players
    out << "<g stroke-width=\"1.5\" fill=\"none\">\n";
    for ( const PlayerMove & m : M_player_moves )
    {
        out << "<circle r=\"3.5\" stroke=\"" << ( m.side == 'l' ? LEFT_COLOUR : RIGHT_COLOUR ) << "\" cx=\""
            << num( px( m.pos.x ) ) << "\" cy=\"" << num( py( m.pos.y ) ) << "\"/>\n";
    }
    out << "</g>\n";

    // players at the start
    out << "<g stroke=\"#000000\" stroke-width=\"1\" font-size=\"9\" text-anchor=\"middle\">\n";
    // The number is set 3 pixels below the centre because SVG places text by its baseline.
    for ( const Player & p : M_initial )
    {
        out << "<circle r=\"7\" fill=\"" << ( p.side == 'l' ? LEFT_COLOUR : RIGHT_COLOUR ) << "\" cx=\""
            << num( px( p.pos.x ) ) << "\" cy=\"" << num( py( p.pos.y ) ) << "\"/>"
            << "<text stroke=\"none\" fill=\"#000000\" x=\"" << num( px( p.pos.x ) ) << "\" y=\""
            << num( py( p.pos.y ) + 3 ) << "\">" << p.unum << "</text>\n";
    }
    out << "</g>\n";

    long kickable = 0;
    for ( const Launch & l : M_launches )
        if ( l.kickable_after >= 0 ) ++kickable;
    // Only the team names are free text and need escaping; the rest is numbers and fixed words.
    out << "<text x=\"8\" y=\"" << num( height + 20 ) << "\" font-size=\"14\">" << xml_escape( cfg.left_name )
        << " (left, " << cfg.left_size << ") vs " << xml_escape( cfg.right_name ) << " (right, " << cfg.right_size
        << ")"
        << " - cycles " << field.cycle() << ", resets " << M_resets << ", launches " << M_launch_count << ", kickable "
        << kickable << "</text>\n"
        << "<text x=\"8\" y=\"" << num( height + 42 ) << "\" font-size=\"12\" fill=\"#444444\">"
        << "filled: players at the start; rings: trainer placements; blue: launch direction"
        << " and speed; white: ball paths; orange: first kickable ball</text>\n"
        << "</svg>\n";
    // Flush before testing the stream, so that a failed write of buffered data still shows in the
    // result.
    out.flush();
    return static_cast< bool >( out );
}

} // namespace standin

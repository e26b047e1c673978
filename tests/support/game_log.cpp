// A server's record of a game, read into one per-step form.

#include "game_log.h"

#include "text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <map>
#include <sstream>

namespace vesk_test {

namespace {

//! a whole token as a long in [lo, hi]; base 0 also reads "0x..." as the rcg writes states
bool
to_long( const std::string & token, long * value, const long lo, const long hi, const int base = 10 )
{
    // The empty token is refused here because strtol would stop at its start, which is also its
    // end, and so pass the whole-token test below with the value 0.
    if ( token.empty() ) return false;
    char * end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number fail.
    errno = 0;
    const long v = std::strtol( token.c_str(), &end, base );
    // The end pointer must reach the end of the token, so "12x" is refused rather than read as 12.
    // The caller's value is written only when every test passes.
    if ( end != token.c_str() + token.size() || errno == ERANGE || v < lo || v > hi ) return false;
    *value = v;
    return true;
}

// Upper bound for the cycles, stopped counts and times of both formats; it fits a long of 32 bits.
constexpr long MAX_CYCLE = 100000000L;

//! the next line of is without a '\r' at its end, counted in number; false at the end
bool
next_line( std::istream & is, std::string & line, long & number )
{
    // A last line without a line end still counts as a line, and number grows only when a line was
    // read, so it can go straight into error messages.
    if ( ! std::getline( is, line ) ) return false;
    ++number;
    // The files are opened in binary, so a '\r' before the line end arrives here and would
    // otherwise stick to the last token or break the comparison of the header line.
    if ( ! line.empty() && line.back() == '\r' ) line.pop_back();
    return true;
}

bool
is_side( const std::string & s )
{
    return s == "l" || s == "r";
}

//
// S-expressions, as far as the rcg writes them: lists, atoms and quoted atoms
//

struct Sexp {
    std::string atom;
    // For an atom this stays empty and is_list stays false; "()" also has no elements but has
    // is_list set, so test is_list and not the size.
    std::vector< Sexp > list;
    bool is_list = false;

    //! "(name value)" inside this list: the value's atom, or nullptr
    const std::string * value( const char * name ) const
    {
        // The first match wins, and an entry must be exactly a pair of atoms: (id 3) gives "3" for
        // "id", while (id 3 4) or (id (3)) is passed over. The pointer refers into this tree and
        // lives no longer than it.
        for ( const Sexp & e : list )
        {
            if ( e.is_list && e.list.size() == 2 && ! e.list[0].is_list && e.list[0].atom == name
                 && ! e.list[1].is_list )
            {
                return &e.list[1].atom;
            }
        }
        return nullptr;
    }
};

// Bounds the recursion of readList, so that a line of nothing but open parentheses cannot exhaust
// the stack. The outermost list has depth 0, hence 17 nested levels are read and the 18th is
// refused.
constexpr int MAX_DEPTH = 16;

// A recursive descent over one text, with M_pos as the only state. The position is never set back,
// so a reader serves for one read.
class SexpReader {
private:
    // Held by reference: the text must outlive the reader and stay unchanged while it reads.
    const std::string & M_text;
    std::size_t M_pos = 0;

public:
    explicit SexpReader( const std::string & text )
        : M_text( text )
    { }

    //! reads one list from the start of the text; false for anything malformed
    bool read( Sexp & out )
    {
        skipSpace();
        if ( ! readList( out, 0 ) ) return false;
        skipSpace();
        // Anything but space after the closing parenthesis makes the read fail, so "(a) (b)" is
        // malformed although its first list is complete.
        return M_pos == M_text.size();
    }

private:
    void skipSpace()
    {
        while ( M_pos < M_text.size() && std::strchr( " \t\r\n", M_text[M_pos] ) ) ++M_pos;
    }

    // Expects M_pos on the '(' and leaves it just behind the matching ')'. On failure out keeps
    // the elements read so far, so a caller must drop it.
    bool readList( Sexp & out, const int depth )
    {
        if ( depth > MAX_DEPTH || M_pos >= M_text.size() || M_text[M_pos] != '(' ) return false;
        ++M_pos;
        out.is_list = true;
        for ( ;; )
        {
            skipSpace();
            // The text ended before this list was closed.
            if ( M_pos >= M_text.size() ) return false;
            const char c = M_text[M_pos];
            if ( c == ')' )
            {
                ++M_pos;
                return true;
            }
            // The element is added before its kind is known and then filled in place, which saves
            // copying whole subtrees.
            out.list.emplace_back();
            // The reference stays good through the recursive call, since that call grows only e's
            // own list; the next emplace_back on out.list may move the elements, but e is not used
            // after that.
            Sexp & e = out.list.back();
            if ( c == '(' )
            {
                if ( ! readList( e, depth + 1 ) ) return false;
            }
            else if ( c == '"' )
            {
                // A quoted atom runs to the very next quote, spaces and parentheses included, and
                // the quotes themselves are dropped. There are no escapes, which is why msg lines
                // are not read through this class.
                const std::size_t close = M_text.find( '"', M_pos + 1 );
                if ( close == std::string::npos ) return false;
                e.atom = M_text.substr( M_pos + 1, close - M_pos - 1 );
                M_pos = close + 1;
            }
            else
            {
                // The current character is none of these delimiters, so the atom has at least one
                // character and the loop always moves on. A delimiter is left for the next round:
                // in "a)" the atom is "a" and the ')' then closes the list.
                const std::size_t end = M_text.find_first_of( " \t\r\n()\"", M_pos );
                const std::size_t stop = ( end == std::string::npos ? M_text.size() : end );
                e.atom = M_text.substr( M_pos, stop - M_pos );
                M_pos = stop;
            }
        }
    }
};

//! the atom of an element that must be one
bool
atom_of( const Sexp & e, std::string * out )
{
    // A list leaves the target as it was.
    if ( e.is_list ) return false;
    *out = e.atom;
    return true;
}

// Like atom_of, but the atom must also read as a number.
bool
number_of( const Sexp & e, double * out )
{
    return ! e.is_list && to_double( e.atom, out );
}

//! what the rcg says about one player type
struct TypeSizes {
    // These defaults serve for a player whose type had no player_type line before the show, type
    // -1 among them.
    double player_size = 0.3;
    double kickable_margin = 0.7;
};

//! the state part of a stand-in step or trainer line
bool
read_standin_state( const std::vector< std::string > & t, LogState & s, std::string & why )
{
    // KIND CYCLE STOPPED MODE SL SR ball X Y VX VY players N then 8 tokens a player
    if ( t.size() < 13 || t[6] != "ball" || t[11] != "players" )
    {
        why = "expected \"KIND CYCLE STOPPED MODE SCORE_L SCORE_R ball X Y VX VY players N ...\"";
        return false;
    }
    long cycle = 0;
    long stopped = 0;
    long sl = 0;
    long sr = 0;
    long n = 0;
    // The upper limit of 22 players is two sides of 11, the same range the uniform numbers are
    // held to below. With n bounded, the size computed from it further down cannot overflow.
    if ( ! to_long( t[1], &cycle, 0, MAX_CYCLE ) || ! to_long( t[2], &stopped, 0, MAX_CYCLE )
         || ! to_long( t[4], &sl, 0, 100000 ) || ! to_long( t[5], &sr, 0, 100000 ) || ! to_long( t[12], &n, 0, 22 ) )
    {
        why = "bad cycle, stopped count, score or player count";
        return false;
    }
    double b[4];
    for ( int i = 0; i < 4; ++i )
    {
        if ( ! to_double( t[7 + i], &b[i] ) )
        {
            why = "bad ball number [" + t[7 + i] + "]";
            return false;
        }
    }
    // s is filled before the players are checked, so after a false return it is half written;
    // readStandin drops it then.
    s.cycle = cycle;
    s.stopped = stopped;
    s.mode = t[3];
    s.score_l = static_cast< int >( sl );
    s.score_r = static_cast< int >( sr );
    s.ball_pos.assign( b[0], b[1] );
    s.ball_vel.assign( b[2], b[3] );
    s.players.clear();

    // The exact count is needed before the loop takes pointers into t. With n = 2 there must be 13
    // + 16 = 29 tokens, and the second player starts at t[21].
    if ( t.size() != 13 + 8 * static_cast< std::size_t >( n ) )
    {
        why = "expected " + std::to_string( n ) + " players of 8 fields each";
        return false;
    }
    for ( long i = 0; i < n; ++i )
    {
        const std::string * p = &t[13 + 8 * i];
        // "(l" "1" "g" "0" "X" "Y" "KA" "CA)"
        LogPlayer pl;
        long unum = 0;
        long type = 0;
        double v[4];
        // The parentheses are glued to the first and last token: "(l" gives "l" and "1.3)" gives
        // "1.3". A token of another shape gives an empty string, which the side test below
        // refuses.
        const std::string side = p[0].size() == 2 && p[0][0] == '(' ? p[0].substr( 1 ) : std::string();
        const std::string last =
            p[7].size() >= 2 && p[7].back() == ')' ? p[7].substr( 0, p[7].size() - 1 ) : std::string();
        if ( ! is_side( side ) || ! to_long( p[1], &unum, 1, 11 ) || ( p[2] != "g" && p[2] != "-" )
             || ! to_long( p[3], &type, 0, 1000 ) || ! to_double( p[4], &v[0] ) || ! to_double( p[5], &v[1] )
             || ! to_double( p[6], &v[2] ) || ! to_double( last, &v[3] ) )
        {
            why = "bad player " + std::to_string( i + 1 ) + " (\"(SIDE UNUM G TYPE X Y KA CA)\")";
            return false;
        }
        pl.side = side[0];
        pl.unum = static_cast< int >( unum );
        pl.goalie = ( p[2] == "g" );
        pl.type = static_cast< int >( type );
        pl.pos.assign( v[0], v[1] );
        pl.kickable_area = v[2];
        pl.catchable_area = v[3];
        s.players.push_back( pl );
    }
    return true;
}

} // namespace

// Searches the step's players in order and gives the first match, or nullptr when that player is
// not in this step. The pointer goes into players and is void once that vector changes.
const LogPlayer *
LogState::player( const char side, const int unum ) const
{
    for ( const LogPlayer & p : players )
    {
        if ( p.side == side && p.unum == unum ) return &p;
    }
    return nullptr;
}

// An empty name matches neither side. Without that guard it would match a team whose name is not
// known, since such a name is kept empty. When both teams bear the same name the answer is 'l'.
char
GameLog::sideOf( const std::string & team ) const
{
    if ( ! team.empty() && team == M_team_left ) return 'l';
    if ( ! team.empty() && team == M_team_right ) return 'r';
    return 0;
}

// Binary search for the first step whose cycle is not below the one asked for; gives the number of
// steps when there is none. With cycles 0, 0, 1, 2, asking for 1 gives index 2, and asking for 0
// gives index 0, the first of the repeated cycle.
std::size_t
GameLog::firstAtOrAfter( const long cycle ) const
{
    std::size_t lo = 0;
    std::size_t hi = M_states.size();
    // the cycles never go back
    while ( lo < hi )
    {
        // Everything before lo is below cycle and everything from hi on is not. Since mid is less
        // than hi, each round shrinks the range and the loop ends.
        const std::size_t mid = lo + ( hi - lo ) / 2;
        if ( M_states[mid].cycle < cycle )
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Opens the file and leaves the parsing to read(), with the path as the name in error messages. An
// old log in this object is dropped even when the file cannot be opened.
bool
GameLog::readFile( const std::string & path, std::string & error )
{
    std::ifstream in( path, std::ios::binary );
    if ( ! in )
    {
        *this = GameLog();
        error = path + ": cannot be read";
        return false;
    }
    return read( in, path, error );
}

// Drops the former contents, then lets the first line choose the format. When a later line is bad
// the result is false, but the steps read before it remain, so the log is to be used only after
// true.
bool
GameLog::read( std::istream & is, const std::string & name, std::string & error )
{
    *this = GameLog();
    M_name = name;
    std::string head;
    long number = 0;
    if ( ! next_line( is, head, number ) )
    {
        error = name + ":1: empty";
        return false;
    }
    if ( head == "standin_game_log 1" )
    {
        M_source = Source::STANDIN;
        return readStandin( is, error );
    }
    if ( head == "ULG4" || head == "ULG5" || head == "ULG6" )
    {
        M_source = Source::RCG;
        M_tolerance = 2.0e-4;
        return readRcg( is, error );
    }
    // The quoted header is cut to 40 characters, so a binary or one-line file does not flood the
    // message.
    error = name + ":1: neither a stand-in game log nor a text rcg (ULG4 to ULG6): [" + head.substr( 0, 40 ) + "]";
    return false;
}

// Each line stands for itself and its first word selects how it is read. Steps go to M_states,
// while trainer and referee lines go to lists of their own, tied to the steps by index.
bool
GameLog::readStandin( std::istream & is, std::string & error )
{
    std::string line;
    long number = 1;
    while ( next_line( is, line, number ) )
    {
        const std::string where = M_name + ":" + std::to_string( number ) + ": ";
        const std::string::size_type sp = line.find( ' ' );
        // Without a space find gives npos and the whole line is the kind, so an empty line has an
        // empty kind and is skipped.
        const std::string kind = line.substr( 0, sp );
        std::string why;

        if ( kind == "step" || kind == "trainer" )
        {
            std::string state_text = line;
            std::string command;
            if ( kind == "trainer" )
            {
                // The first " command " splits the line, so the command's own text may hold that
                // word again. The state before it has the same form as a step.
                const std::string::size_type c = line.find( " command " );
                if ( c == std::string::npos )
                {
                    error = where + "a trainer line without its command";
                    return false;
                }
                state_text = line.substr( 0, c );
                // 9 is the length of " command " with both spaces.
                command = line.substr( c + 9 );
            }
            LogState s;
            if ( ! read_standin_state( words( state_text ), s, why ) )
            {
                error = where + why;
                return false;
            }
            // This keeps the order that firstAtOrAfter relies on. Within one cycle a step must
            // raise the stopped count: after cycle 100, stopped 2, a step with 100 and 2 is
            // refused and one with 100 and 3 is taken. A trainer line may repeat the cycle with
            // any stopped count, because it adds no step.
            if ( ! M_states.empty()
                 && ( s.cycle < M_states.back().cycle
                      || ( kind == "step" && s.cycle == M_states.back().cycle
                           && s.stopped <= M_states.back().stopped ) ) )
            {
                error = where + "the clock went back (cycle " + std::to_string( s.cycle ) + ", stopped "
                        + std::to_string( s.stopped ) + ")";
                return false;
            }
            if ( kind == "step" )
            {
                M_states.push_back( std::move( s ) );
            }
            else
            {
                LogCommand c;
                c.text = command;
                c.state = std::move( s );
                // The index the next step will get, thus the first step recorded after the
                // command. It equals the number of steps when none follows.
                c.next = M_states.size();
                M_commands.push_back( std::move( c ) );
            }
        }
        else if ( kind == "referee" )
        {
            const std::vector< std::string > t = words( line );
            long cycle = 0;
            if ( t.size() != 3 || ! to_long( t[1], &cycle, 0, MAX_CYCLE ) )
            {
                error = where + "expected \"referee CYCLE TEXT\"";
                return false;
            }
            LogAnnouncement a;
            a.cycle = cycle;
            a.text = t[2];
            // As for commands, the index of the first step recorded after the announcement.
            a.next = M_states.size();
            M_announcements.push_back( a );
        }
        else if ( kind == "field" )
        {
            const std::vector< std::string > t = words( line );
            if ( t.size() != 9 || t[1] != "ball_size" || t[3] != "goal_width" || t[5] != "left" || t[7] != "right"
                 || ! to_double( t[2], &M_ball_size ) || ! to_double( t[4], &M_goal_width ) )
            {
                error = where + "expected \"field ball_size B goal_width W left NAME right NAME\"";
                return false;
            }
            M_team_left = t[6];
            M_team_right = t[8];
        }
        // other kinds: skipped, for lines a later writer may add
    }
    return true;
}

// Parameters, types, mode, teams and score are carried from line to line, and each show is turned
// into a step with the values known at that point. A parameter or player type that comes after a
// show therefore does not change the steps already stored.
bool
GameLog::readRcg( std::istream & is, std::string & error )
{
    std::map< int, TypeSizes > types;
    double catch_l = 1.2;
    double catch_w = 1.0;
    std::string mode;
    int score_l = 0;
    int score_r = 0;
    // play modes as announcements, for a log without the referee's messages
    std::vector< LogAnnouncement > mode_changes;

    std::string line;
    long number = 1;
    while ( next_line( is, line, number ) )
    {
        if ( line.empty() ) continue;
        const std::string where = M_name + ":" + std::to_string( number ) + ": ";

        if ( line.compare( 0, 5, "(msg " ) == 0 )
        {
            // (msg TIME BOARD "TEXT"): only the referee's are kept
            const std::string::size_type q = line.find( '"' );
            // The last quote of the line closes the text, so quotes within the message survive.
            const std::string::size_type q2 = line.rfind( '"' );
            // words() runs before the test for a missing quote, hence the empty prefix in that
            // case. Otherwise the prefix splits into "(msg", the time and the board.
            const std::vector< std::string > t = words( line.substr( 0, q == std::string::npos ? 0 : q ) );
            long time = 0;
            if ( q == std::string::npos || q2 <= q || t.size() != 3 || ! to_long( t[1], &time, 0, MAX_CYCLE ) )
            {
                error = where + "expected (msg TIME BOARD \"TEXT\")";
                return false;
            }
            const std::string text = line.substr( q + 1, q2 - q - 1 );
            static const char referee[] = "(referee ";
            if ( text.compare( 0, sizeof( referee ) - 1, referee ) == 0 && text.back() == ')' )
            {
                LogAnnouncement a;
                a.cycle = time;
                // sizeof counts the terminating zero, so the start is 9 and the length is the size
                // less 10, which drops the prefix and the final parenthesis. "(referee goal_l_1)"
                // has 18 characters and gives the 8 of "goal_l_1".
                a.text = text.substr( sizeof( referee ) - 1, text.size() - sizeof( referee ) );
                a.next = M_states.size();
                M_announcements.push_back( a );
            }
            continue;
        }

        // The space at the end of each prefix keeps longer names out, so "(team_graphic" does not
        // pass for "(team".
        const bool known = line.compare( 0, 6, "(show " ) == 0 || line.compare( 0, 10, "(playmode " ) == 0
                           || line.compare( 0, 6, "(team " ) == 0 || line.compare( 0, 14, "(server_param " ) == 0
                           || line.compare( 0, 13, "(player_type " ) == 0;
        if ( ! known ) continue; // player_param, team graphics, ...

        Sexp e;
        // The first element has to be an atom, as it is taken for the kind just below.
        if ( ! SexpReader( line ).read( e ) || e.list.empty() || e.list[0].is_list )
        {
            error = where + "unbalanced or malformed line";
            return false;
        }
        const std::string & kind = e.list[0].atom;

        if ( kind == "server_param" )
        {
            // Names and targets go together by index, and the loop runs over the four of them. A
            // parameter absent from the line keeps its present value.
            const char * names[] = { "ball_size", "goal_width", "catchable_area_l", "catchable_area_w" };
            double * targets[] = { &M_ball_size, &M_goal_width, &catch_l, &catch_w };
            for ( int i = 0; i < 4; ++i )
            {
                const std::string * v = e.value( names[i] );
                if ( v && ! to_double( *v, targets[i] ) )
                {
                    error = where + "bad " + names[i] + " [" + *v + "]";
                    return false;
                }
            }
        }
        else if ( kind == "player_type" )
        {
            const std::string * id = e.value( "id" );
            const std::string * size = e.value( "player_size" );
            const std::string * margin = e.value( "kickable_margin" );
            long type = 0;
            TypeSizes t;
            if ( ! id || ! size || ! margin || ! to_long( *id, &type, 0, 1000 ) || ! to_double( *size, &t.player_size )
                 || ! to_double( *margin, &t.kickable_margin ) )
            {
                error = where + "a player_type without a readable id, player_size or kickable_margin";
                return false;
            }
            // A second line for the same type replaces the first, and only for the shows that
            // follow.
            types[static_cast< int >( type )] = t;
        }
        else if ( kind == "playmode" )
        {
            long time = 0;
            if ( e.list.size() != 3 || e.list[1].is_list || e.list[2].is_list
                 || ! to_long( e.list[1].atom, &time, 0, MAX_CYCLE ) )
            {
                error = where + "expected (playmode TIME MODE)";
                return false;
            }
            mode = e.list[2].atom;
            // Kept aside in any case, since whether the log holds referee messages is known only
            // at its end.
            LogAnnouncement a;
            a.cycle = time;
            a.text = mode;
            a.next = M_states.size();
            mode_changes.push_back( a );
        }
        else if ( kind == "team" )
        {
            long time = 0;
            long l = 0;
            long r = 0;
            // The size test has to come first, as the rest index up to element 5. The names go
            // straight into the members while the line is still being checked.
            if ( e.list.size() < 6 || ! atom_of( e.list[2], &M_team_left ) || ! atom_of( e.list[3], &M_team_right )
                 || e.list[1].is_list || ! to_long( e.list[1].atom, &time, 0, MAX_CYCLE ) || e.list[4].is_list
                 || ! to_long( e.list[4].atom, &l, 0, 100000 ) || e.list[5].is_list
                 || ! to_long( e.list[5].atom, &r, 0, 100000 ) )
            {
                error = where + "expected (team TIME LEFT RIGHT SCORE_L SCORE_R ...)";
                return false;
            }
            // "null" stands for a side without a team; clearing it makes sideOf match nothing
            // there.
            if ( M_team_left == "null" ) M_team_left.clear();
            if ( M_team_right == "null" ) M_team_right.clear();
            score_l = static_cast< int >( l );
            score_r = static_cast< int >( r );
        }
        else if ( kind == "show" )
        {
            // (show TIME ((b) X Y VX VY) ((SIDE UNUM) TYPE STATE X Y VX VY BODY NECK ...) ...)
            long time = 0;
            if ( e.list.size() < 3 || e.list[1].is_list || ! to_long( e.list[1].atom, &time, 0, MAX_CYCLE ) )
            {
                error = where + "expected (show TIME ((b) ...) ...)";
                return false;
            }
            LogState s;
            s.cycle = time;
            // The rcg has no stopped count, so it is derived: each show with the same time as the
            // step before gets one more than that step. A time lower than the last one is an
            // error, which keeps the steps sorted.
            if ( ! M_states.empty() && M_states.back().cycle == time )
            {
                // the clock stood: the same time again
                s.stopped = M_states.back().stopped + 1;
            }
            else if ( ! M_states.empty() && M_states.back().cycle > time )
            {
                error = where + "the clock went back (show " + std::to_string( time ) + " after "
                        + std::to_string( M_states.back().cycle ) + ")";
                return false;
            }
            s.mode = mode;
            s.score_l = score_l;
            s.score_r = score_r;

            bool ball = false;
            // Elements 0 and 1 are the word "show" and the time; the objects start at 2.
            for ( std::size_t i = 2; i < e.list.size(); ++i )
            {
                const Sexp & o = e.list[i];
                if ( ! o.is_list || o.list.empty() || ! o.list[0].is_list || o.list[0].list.empty() )
                {
                    error = where + "an object of the show that is not ((NAME ...) ...)";
                    return false;
                }
                const Sexp & id = o.list[0];
                // The ball is told from a player by its id, a list of the single atom b.
                if ( id.list.size() == 1 && ! id.list[0].is_list && id.list[0].atom == "b" )
                {
                    double b[4];
                    if ( o.list.size() != 5 || ! number_of( o.list[1], &b[0] ) || ! number_of( o.list[2], &b[1] )
                         || ! number_of( o.list[3], &b[2] ) || ! number_of( o.list[4], &b[3] ) )
                    {
                        error = where + "expected ((b) X Y VX VY)";
                        return false;
                    }
                    s.ball_pos.assign( b[0], b[1] );
                    s.ball_vel.assign( b[2], b[3] );
                    ball = true;
                    continue;
                }
                std::string side;
                long unum = 0;
                long type = 0;
                long state = 0;
                double x = 0.0;
                double y = 0.0;
                // The order matters: side is tested only once atom_of has filled it, and the size
                // is checked before elements are indexed. The state is read with base 0, so "0x9"
                // gives 9. Fields after Y are not looked at.
                if ( id.list.size() != 2 || ! atom_of( id.list[0], &side ) || ! is_side( side ) || id.list[1].is_list
                     || ! to_long( id.list[1].atom, &unum, 1, 11 ) || o.list.size() < 5 || o.list[1].is_list
                     || ! to_long( o.list[1].atom, &type, -1, 1000 ) || o.list[2].is_list
                     || ! to_long( o.list[2].atom, &state, 0, 0x7fffffffL, 0 ) || ! number_of( o.list[3], &x )
                     || ! number_of( o.list[4], &y ) )
                {
                    error = where + "expected ((SIDE UNUM) TYPE STATE X Y ...) for player " + std::to_string( i - 1 );
                    return false;
                }
                // a player that has not connected is disabled: state 0
                if ( state == 0 ) continue;
                LogPlayer p;
                p.side = side[0];
                p.unum = static_cast< int >( unum );
                // Bit 0x8 of the state marks the goalkeeper: state 0x9 has it, state 0x1 does not.
                p.goalie = ( state & 0x8 ) != 0;
                p.type = static_cast< int >( type );
                p.pos.assign( x, y );
                const std::map< int, TypeSizes >::const_iterator it = types.find( p.type );
                const TypeSizes sizes = ( it != types.end() ? it->second : TypeSizes() );
                // The distance between centres at which the ball can be kicked. With the default
                // sizes and a ball size of 0.085 it is 0.3 + 0.7 + 0.085 = 1.085.
                p.kickable_area = sizes.player_size + sizes.kickable_margin + M_ball_size;
                // Half the diagonal reach of the catch rectangle: its length and half its width,
                // with 1.2 and 1.0 giving the root of 1.44 + 0.25, that is 1.3. Others than the
                // goalkeeper get 0.
                p.catchable_area = p.goalie ? std::hypot( catch_l, catch_w * 0.5 ) : 0.0;
                s.players.push_back( p );
            }
            // Without this test the step would be stored with a ball position no line had given.
            if ( ! ball )
            {
                error = where + "a show without the ball";
                return false;
            }
            M_states.push_back( std::move( s ) );
        }
    }

    if ( M_announcements.empty() )
    {
        // recorded without server::record_messages: the play modes stand in
        // for the referee's announcements (goals then read "goal_l", catches
        // are missing)
        M_announcements = mode_changes;
    }
    return true;
}

} // namespace vesk_test

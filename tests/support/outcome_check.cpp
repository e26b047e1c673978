// Whether recorded episodes ended as recorded, judged on a server's game log.

#include "outcome_check.h"
#include "text.h"

#include <vesk/results/results_reader.h>
#include <vesk/results/trajectory_reader.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace vesk_test {

namespace {

// Judges recorded episodes against the game log and returns either a verdict or lines of text
// saying what disagrees. An OutcomeTable maps a record's outcome name to an OutcomeRule; Episode
// turns the record's cycles into index ranges of the log's states, and holds_at tests the rule at
// one of those states. checkOutcome applies this to the end cycle and heldEarlier to the steps
// before it, while checkBallOut compares the recorded exit point with the one first_exit derives
// from the log. The file-level checks read records or trajectories and pass them to the per-record
// ones. Nothing is kept between calls, and the log must have been read before any of them.
constexpr double HALF_LENGTH = 52.5;
constexpr double HALF_WIDTH = 34.0;
// Added to half the goal width in half_mouth: with the default width of 14.02 the mouth reaches
// 7.01 + 0.06 = 7.07 on either side of the centre.
constexpr double GOAL_POST_RADIUS = 0.06;
constexpr double GOAL_DEPTH = 2.44;

// Prints with the stream's default 6 significant digits, so two values that differ by less can
// look the same in an explanation although the comparison told them apart.
std::string
num( const double v )
{
    std::ostringstream os;
    os << v;
    return os.str();
}

std::string
point( const vesk::Vector2D & p )
{
    return "(" + num( p.x ) + ", " + num( p.y ) + ")";
}

// Rules use 0 for no particular side, which reads as "either" in the explanations.
std::string
side_name( const char side )
{
    return side == 'l' ? "left" : side == 'r' ? "right" : "either";
}

// Anything but 'l' gives 'l', 0 included, so a caller must rule out 0 first, as the goal rule does
// with goal != 0.
char
other( const char side )
{
    return side == 'l' ? 'r' : 'l';
}

// A wanted side of 0 matches whatever it is compared with; the reverse does not hold, so a side of
// 0 fails against a wanted 'l' or 'r'.
bool
side_matches( const char wanted, const char side )
{
    return wanted == 0 || wanted == side;
}

/*!
  The episode as the log sees it: which steps and announcements belong to
  it.  Its first step is the one after the log's first step at the start
  cycle (the setup took effect after that one), or the first step after
  the start cycle when the log has none at it (rcssserver logs nothing
  before the kick-off).
*/
struct Episode {
    // Both are references: the log and the record must outlive the Episode, which the checks
    // ensure by building it as a local.
    const GameLog & log;
    const vesk::EpisodeRecord & record;
    std::size_t first = 0;     //!< index of the episode's first step
    std::size_t end_begin = 0; //!< steps at end_cycle: [end_begin, end_end)
    std::size_t end_end = 0;

    Episode( const GameLog & l, const vesk::EpisodeRecord & r )
        : log( l ),
          record( r )
    {
        const std::vector< LogState > & s = log.states();
        const std::size_t a = log.firstAtOrAfter( record.start_cycle );
        // With states at cycles 99, 100, 101 and a start cycle of 100, the state at 100 is found
        // and first is the one at 101. With states at 99 and 103 the search lands on 103, which is
        // itself the first step. Further steps at a standing start cycle belong to the episode.
        first = ( a < s.size() && s[a].cycle == record.start_cycle ) ? a + 1 : a;
        end_begin = log.firstAtOrAfter( record.end_cycle );
        // Searching for the next cycle gives the end of the range, so several steps sharing
        // end_cycle are all inside it, and the range is empty when the log has no step there.
        end_end = log.firstAtOrAfter( record.end_cycle + 1 );
    }

    //! the announcements of the episode said before step e
    template < typename Pred >
    const LogAnnouncement * announced( const std::size_t e, Pred pred ) const
    {
        for ( const LogAnnouncement & a : log.announcements() )
        {
            // An announcement with next == e was made just before state e and still counts.
            // Stopping here relies on the announcements being in log order, with next not
            // decreasing.
            if ( a.next > e ) break;
            // Both tests are needed: the index drops what was said before the episode's first
            // step, the cycle drops what carries an earlier clock.
            if ( a.next < first || a.cycle < record.start_cycle ) continue;
            if ( pred( a.text ) ) return &a;
        }
        return nullptr;
    }

    //! the ball before step e: the previous step, or a trainer command after it
    bool previousBall( const std::size_t e, vesk::Vector2D * pos, vesk::Vector2D * vel ) const
    {
        // The first state has nothing before it; pos and vel are left untouched, so callers must
        // look at the result before using them.
        if ( e == 0 ) return false;
        const LogState * prev = &log.states()[e - 1];
        for ( const LogCommand & c : log.commands() )
        {
            // No break here, so when several commands fall before the same step the last one wins,
            // being the state the step really started from.
            if ( c.next == e ) prev = &c.state;
            if ( c.next > e ) break;
        }
        *pos = prev->ball_pos;
        *vel = prev->ball_vel;
        return true;
    }
};

// The limits lie a ball size outside the painted lines: 52.585 and 34.085 with the default ball. A
// ball exactly on a limit is still in.
bool
beyond_lines( const GameLog & log, const vesk::Vector2D & p )
{
    return std::fabs( p.x ) > HALF_LENGTH + log.ballSize() || std::fabs( p.y ) > HALF_WIDTH + log.ballSize();
}

double
half_mouth( const GameLog & log )
{
    return log.goalWidth() * 0.5 + GOAL_POST_RADIUS;
}

/*!
  the goal ('l': x < 0) whose line the ball crossed between the posts on
  its way from prev to cur, or 0: the referee's rule
*/
char
crossed_goal( const GameLog & log, const vesk::Vector2D & prev, const vesk::Vector2D & cur )
{
    // Without movement in x no goal line can be crossed, and the slope below would divide by zero.
    if ( prev.x == cur.x ) return 0;
    const double line = HALF_LENGTH + log.ballSize();
    // The move has to start within the line and end beyond it, so a ball already lying in the net
    // does not score again at the next step.
    if ( std::fabs( cur.x ) <= line || std::fabs( prev.x ) > line ) return 0;
    const double mouth = half_mouth( log );
    // A ball that starts past the painted line but beside the posts is outside the goal, so a path
    // slanting behind the post is no goal.
    if ( std::fabs( prev.y ) > mouth && std::fabs( prev.x ) > HALF_LENGTH ) return 0;
    const double x = ( cur.x < 0.0 ? -line : line );
    // Interpolates y where the path meets the line. From (52, 1) to (54, 3) the line is at 52.585,
    // so y = 1 + 2 / 2 * 0.585 = 1.585, well within 7.07, and the result is 'r'.
    const double y = prev.y + ( cur.y - prev.y ) / ( cur.x - prev.x ) * ( x - prev.x );
    // Written as a negated comparison so that a NaN y also counts as no goal.
    if ( ! ( std::fabs( y ) <= mouth ) ) return 0;
    // This names the goal that was entered, not the team that scored; a rule about the scorer has
    // to pass it through other().
    return cur.x < 0.0 ? 'l' : 'r';
}

// The box behind the goal line, from 52.585 to 55.025 with the default ball. The OUT rule needs it
// because a ball resting in the net is beyond the lines although it did not go out.
bool
in_a_goal( const GameLog & log, const vesk::Vector2D & p )
{
    const double x = std::fabs( p.x );
    return x >= HALF_LENGTH + log.ballSize() && x <= HALF_LENGTH + log.ballSize() + GOAL_DEPTH
           && std::fabs( p.y ) <= half_mouth( log );
}

// Each component is compared on its own against the log's tolerance, since rounding can leave a
// small remainder.
bool
at_rest( const GameLog & log, const vesk::Vector2D & vel )
{
    return std::fabs( vel.x ) <= log.tolerance() && std::fabs( vel.y ) <= log.tolerance();
}

//! whether the rule holds at step e; why not, when it does not
bool
holds_at( const Episode & ep, const OutcomeRule & rule, const std::size_t e, std::string & why )
{
    // The index e must be valid for states(). The explanation is written only on the paths that
    // return false, so a caller must not read why after a true result.
    const GameLog & log = ep.log;
    const LogState & s = log.states()[e];
    const double tol = log.tolerance();
    vesk::Vector2D prev_pos;
    vesk::Vector2D prev_vel;
    // The previous ball includes a trainer command given just before the step, so a ball moved by
    // the trainer is not taken for one that travelled there.
    const bool has_prev = ep.previousBall( e, &prev_pos, &prev_vel );
    const std::string at = "at cycle " + std::to_string( s.cycle )
                           + ( s.stopped > 0 ? " (stopped " + std::to_string( s.stopped ) + ")" : std::string() );

    switch ( rule.kind )
    {
    case OutcomeKind::GOAL:
    {
        const char goal = has_prev ? crossed_goal( log, prev_pos, s.ball_pos ) : 0;
        // A ball in the right goal is a goal for the left team, hence other(): crossing 'r'
        // satisfies a rule for side 'l' or for either side.
        if ( goal != 0 && side_matches( rule.side, other( goal ) ) ) return true;
        // The second way to prove a goal, for a log whose ball positions do not show the crossing.
        // It takes the play mode and an announcement together; neither is enough alone.
        const bool goal_mode = ( rule.side == 0 ? ( s.mode == "goal_l" || s.mode == "goal_r" )
                                                : s.mode == std::string( "goal_" ) + rule.side );
        const LogAnnouncement * a = ep.announced( e, [&]( const std::string & t ) {
            for ( const char side : { 'l', 'r' } )
            {
                const std::string g = std::string( "goal_" ) + side;
                // Accepts "goal_l" itself or "goal_l_" with something after it. Testing with the
                // trailing underscore keeps "goal_kick_l" from passing as a goal.
                if ( side_matches( rule.side, side ) && ( t == g || startsWith( t, g + "_" ) ) ) return true;
            }
            return false;
        } );
        if ( goal_mode && a ) return true;
        why = at + " no goal for " + side_name( rule.side ) + ": the ball went from "
              + ( has_prev ? point( prev_pos ) : std::string( "nowhere" ) ) + " to " + point( s.ball_pos )
              + ( goal ? " into the " + side_name( goal ) + " goal"
                       : std::string( " without crossing a goal line between the posts" ) )
              + ", play mode " + s.mode + ( a ? ", goal announced" : ", no goal announced in the episode" );
        return false;
    }

    case OutcomeKind::CATCH:
    {
        const LogAnnouncement * a = ep.announced( e, [&]( const std::string & t ) {
            return t == "goalie_catch_ball_l"   ? side_matches( rule.side, 'l' )
                   : t == "goalie_catch_ball_r" ? side_matches( rule.side, 'r' )
                                                : false;
        } );
        // An announced catch is enough wherever the ball is at this step, as long as it was made
        // within the episode and no later than step e.
        if ( a ) return true;
        const LogPlayer * goalie = nullptr;
        double dist = 0.0;
        for ( const LogPlayer & p : s.players )
        {
            if ( ! p.goalie || ! side_matches( rule.side, p.side ) ) continue;
            const double d = p.pos.distance( s.ball_pos );
            // Keeps the nearest matching goalie; with side 0 both teams' goalies compete, and on
            // equal distance the first one listed stays.
            if ( ! goalie || d < dist )
            {
                goalie = &p;
                dist = d;
            }
        }
        // Without an announcement a catch is inferred from a ball at rest within the goalie's
        // reach. Both are required: a moving ball may just be passing, and a still one may be out
        // of reach.
        if ( goalie && at_rest( log, s.ball_vel ) && dist <= goalie->catchable_area + tol ) return true;
        why = at + " no catch by the " + side_name( rule.side )
              + " goalie: no goalie_catch_ball announced in the episode, "
              + ( goalie ? "the goalie " + std::string( 1, goalie->side ) + ' ' + std::to_string( goalie->unum )
                               + " is " + num( dist ) + " m from the ball (catchable area "
                               + num( goalie->catchable_area ) + "), ball velocity " + point( s.ball_vel )
                         : std::string( "no such goalie on the field" ) );
        return false;
    }

    case OutcomeKind::OUT:
    {
        const char goal = has_prev ? crossed_goal( log, prev_pos, s.ball_pos ) : 0;
        // The ball is seen outside. A crossing between the posts or a place inside the net is
        // excluded, since those belong to a goal.
        if ( goal == 0 && beyond_lines( log, s.ball_pos ) && ! in_a_goal( log, s.ball_pos ) ) return true;
        const bool set_play = startsWith( s.mode, "kick_in_" ) || startsWith( s.mode, "corner_kick_" )
                              || startsWith( s.mode, "goal_kick_" );
        // The announcement has to equal the mode in force, side included. A set play left over
        // from before the episode has no such announcement in it and does not count.
        if ( set_play && ep.announced( e, [&]( const std::string & t ) { return t == s.mode; } ) ) return true;
        if ( has_prev && goal == 0 )
        {
            // The referee may put the ball back within the same step, so it is not seen outside.
            // From (52, 10) with velocity (1, 0) it would reach (53, 10), beyond 52.585; if it is
            // shown at rest somewhere else, it was moved and the ball was out.
            const vesk::Vector2D predicted = prev_pos + prev_vel;
            if ( beyond_lines( log, predicted ) && crossed_goal( log, prev_pos, predicted ) == 0
                 && at_rest( log, s.ball_vel ) && predicted.distance( s.ball_pos ) > tol )
            {
                return true;
            }
        }
        why = at + " the ball is not out: at " + point( s.ball_pos ) + " moving " + point( s.ball_vel )
              + ( has_prev ? ", before at " + point( prev_pos ) + " moving " + point( prev_vel ) : std::string() )
              + ", play mode " + s.mode + ( set_play ? " not announced in the episode" : std::string() );
        return false;
    }

    case OutcomeKind::KICKABLE:
    {
        for ( const LogPlayer & p : s.players )
        {
            if ( ! side_matches( rule.side, p.side ) || ( rule.skip_goalies && p.goalie ) ) continue;
            // The tolerance widens the reach, because the log's rounded positions can put a player
            // at the very edge slightly too far away.
            if ( p.pos.distance( s.ball_pos ) <= p.kickable_area + tol ) return true;
        }
        // the nearest candidate, for the explanation
        const LogPlayer * nearest = nullptr;
        // A second pass that does not affect the result; its filter must stay the same as the one
        // above, or the explanation would name a player the rule ignores.
        for ( const LogPlayer & p : s.players )
        {
            if ( ! side_matches( rule.side, p.side ) || ( rule.skip_goalies && p.goalie ) ) continue;
            if ( ! nearest || p.pos.distance( s.ball_pos ) < nearest->pos.distance( s.ball_pos ) ) nearest = &p;
        }
        why = at + " no " + side_name( rule.side ) + " player can kick the ball at " + point( s.ball_pos )
              + ( nearest ? ": the nearest, " + std::string( 1, nearest->side ) + ' ' + std::to_string( nearest->unum )
                                + ", is " + num( nearest->pos.distance( s.ball_pos ) ) + " m from it (kickable area "
                                + num( nearest->kickable_area ) + ")"
                          : std::string( ": no such player on the field" ) );
        return false;
    }

    case OutcomeKind::TIME_OUT:
    {
        // The limit can be met by the clock or by the number of steps. The clock alone would not
        // do, as it stands still while steps go on during a stoppage.
        const long cycles = s.cycle - ep.record.start_cycle;
        if ( cycles >= rule.limit ) return true;
        // Counts step e itself: with first 41 and e 45 the episode has had 5 steps.
        const long steps = static_cast< long >( e + 1 ) - static_cast< long >( ep.first );
        if ( steps >= rule.limit ) return true;
        why = at + " the episode lasted " + std::to_string( cycles ) + " cycles and " + std::to_string( steps )
              + " steps, its limit is " + std::to_string( rule.limit );
        return false;
    }

    case OutcomeKind::BALL_BACK:
    {
        // The left team attacks towards positive x, so back means a smaller x for it and a larger
        // one for 'r'. Side 0 is treated like 'l'.
        const double dir = ( rule.side == 'r' ? -1.0 : 1.0 );
        const double back = dir * ( ep.record.ball_start.x - s.ball_pos.x );
        // For side 'l' with a start at x = 30 and the ball at 24, back is 6, which meets a rule of
        // 5 metres. The tolerance means a distance of exactly the given metres passes too.
        if ( back > rule.metres - tol ) return true;
        why = at + " the ball at " + point( s.ball_pos ) + " is " + num( back ) + " m back from "
              + point( ep.record.ball_start ) + ", not more than " + num( rule.metres );
        return false;
    }

    case OutcomeKind::OTHER:
    // An outcome the log cannot judge holds at any step, which is why heldEarlier has to leave
    // this kind out.
    default: return true;
    }
}

//! where the ball first left the field in an episode, as the log shows it
struct LogExit {
    // When this is false the other members keep their defaults and carry no information.
    bool left = false;   //!< it left in one of the episode's steps
    bool known = false;  //!< and where is known
    bool certain = true; //!< false: the log cannot tell (a step it lacks the state before)
    vesk::Vector2D at;
    vesk::Vector2D dir; //!< the path it left along, for the tolerance
    long cycle = -1;
};

// The last prefix takes in goals as well, because a goal also carries the ball off the field.
bool
is_placement( const std::string & text )
{
    return startsWith( text, "kick_in_" ) || startsWith( text, "corner_kick_" ) || startsWith( text, "goal_kick_" )
           || startsWith( text, "goal_" );
}

/*!
  p + t d with the smallest t >= 0 on the referee's lines (each a ball
  size beyond the painted one), or false
*/
bool
line_crossing(
    const GameLog & log, const vesk::Vector2D & p, const vesk::Vector2D & d, double * t, vesk::Vector2D * at )
{
    const double lx = HALF_LENGTH + log.ballSize();
    const double ly = HALF_WIDTH + log.ballSize();
    // Negative means no crossing so far. On failure this value goes out through t, and at is left
    // as the caller had it.
    double best = -1.0;
    for ( const double line : { lx, -lx } )
    {
        // A path parallel to these two lines meets neither, so the whole loop ends instead of
        // dividing by zero twice.
        if ( d.x == 0.0 ) break;
        const double tt = ( line - p.x ) / d.x;
        // The other coordinate must lie within the field, otherwise the path meets only the
        // extension of the line. From (51.585, 0) along (2, 0) the right line gives t = 0.5 and
        // the point (52.585, 0), while the left line gives a negative t and is dropped.
        if ( tt >= 0.0 && std::fabs( p.y + tt * d.y ) <= ly && ( best < 0.0 || tt < best ) )
        {
            best = tt;
            at->assign( line, p.y + tt * d.y );
        }
    }
    for ( const double line : { ly, -ly } )
    {
        if ( d.y == 0.0 ) break;
        const double tt = ( line - p.y ) / d.y;
        if ( tt >= 0.0 && std::fabs( p.x + tt * d.x ) <= lx && ( best < 0.0 || tt < best ) )
        {
            best = tt;
            at->assign( p.x + tt * d.x, line );
        }
    }
    *t = best;
    return best >= 0.0;
}

/*!
  the first step of the episode in which the ball left the field: seen
  beyond a line from within them, or put back at rest by the referee
  after heading out (not into a goal), or with a placement announced
  before the step; then where its path from the state before the step
  crossed a line (the straight path to where it was seen, or its last
  velocity as far as it could roll since, and a quarter of a cycle)
*/
LogExit
first_exit( const Episode & ep )
{
    const GameLog & log = ep.log;
    LogExit x;
    for ( std::size_t e = ep.first; e < ep.end_end && e < log.states().size(); ++e )
    {
        const LogState & s = log.states()[e];
        vesk::Vector2D prev_pos;
        vesk::Vector2D prev_vel;
        // An exit has to start from within the lines. A ball already outside left at an earlier
        // step or was placed there, and neither is an exit at this one.
        if ( ! ep.previousBall( e, &prev_pos, &prev_vel ) || beyond_lines( log, prev_pos ) ) continue;
        const vesk::Vector2D predicted = prev_pos + prev_vel;
        const bool seen = beyond_lines( log, s.ball_pos );
        // Velocity is compared with exactly zero here, and a predicted goal is left out; a goal is
        // still found when the ball is seen beyond the line or the goal is announced.
        const bool put_back = beyond_lines( log, predicted ) && crossed_goal( log, prev_pos, predicted ) == 0
                              && s.ball_vel.x == 0.0 && s.ball_vel.y == 0.0 && predicted != s.ball_pos;
        bool placed = false;
        for ( const LogAnnouncement & a : log.announcements() )
        {
            // Looks at what was said directly before this step, unlike Episode::announced, because
            // the exit must be tied to the step it happened in.
            if ( a.next == e && a.next >= ep.first && a.cycle >= ep.record.start_cycle && is_placement( a.text ) )
            {
                placed = true;
            }
        }
        if ( ! seen && ! put_back && ! placed ) continue;

        x.left = true;
        x.cycle = s.cycle;
        // rcssserver's log has no trainer commands: the state before the
        // episode's first step is not the one the setup left
        x.certain = ! ( e == ep.first && log.commands().empty() );
        double t = 0.0;
        vesk::Vector2D at;
        if ( seen )
        {
            x.dir = s.ball_pos - prev_pos;
            // The path is the move of one step, so t above 1 would put the crossing past the point
            // where the ball was seen.
            x.known = line_crossing( log, prev_pos, x.dir, &t, &at ) && t <= 1.0;
        }
        else
        {
            const long prev_cycle = ( e > 0 ? log.states()[e - 1].cycle : s.cycle - 1 );
            // A standing clock gives a difference of 0, yet the ball may have moved for a step, so
            // at least one cycle of rolling is allowed.
            const long since = std::max( 1L, s.cycle - prev_cycle );
            double reach = 0.0;
            // Sums the roll in multiples of the last velocity, each cycle adding 0.94 of the one
            // before: three cycles give 1 + 0.94 + 0.8836 = 2.8236, so a crossing is accepted up
            // to t = 3.0736.
            for ( long i = 0; i < since; ++i ) reach += std::pow( 0.94, static_cast< double >( i ) );
            x.dir = prev_vel;
            // A ball with no velocity has no direction to follow: line_crossing fails, and the
            // exit is reported as having happened at an unknown place.
            x.known = line_crossing( log, prev_pos, prev_vel, &t, &at ) && t <= reach + 0.25;
        }
        x.at = at;
        return x;
    }
    return x;
}

std::string
episode_name( const vesk::EpisodeRecord & r )
{
    return "episode " + std::to_string( r.index ) + " (" + r.outcome + ", cycles " + std::to_string( r.start_cycle )
           + ".." + std::to_string( r.end_cycle ) + ")";
}

} // namespace

namespace {

// Shared start of the factories below: a side of 0 means either, and the fields not set here keep
// their defaults. Functions further down have a local called rule that hides this one.
OutcomeRule
rule( const OutcomeKind kind, const char side = 0 )
{
    OutcomeRule r;
    r.kind = kind;
    r.side = side;
    return r;
}

} // namespace

// The side is the team that scores, not the goal the ball enters.
OutcomeRule
OutcomeRule::goal( const char side )
{
    return rule( OutcomeKind::GOAL, side );
}

// The side is that of the catching goalie, and 0 accepts either one.
OutcomeRule
OutcomeRule::caught( const char side )
{
    return rule( OutcomeKind::CATCH, side );
}

OutcomeRule
OutcomeRule::out()
{
    return rule( OutcomeKind::OUT );
}

// With skip_goalies set, a goalie within reach does not satisfy the rule, neither in holds_at nor
// as the player named in the record.
OutcomeRule
OutcomeRule::kickable( const char side, const bool skip_goalies )
{
    OutcomeRule r = rule( OutcomeKind::KICKABLE, side );
    r.skip_goalies = skip_goalies;
    return r;
}

// The limit is met when it is reached, not only when it is passed, and counts for cycles or steps.
OutcomeRule
OutcomeRule::timeOut( const long limit )
{
    OutcomeRule r = rule( OutcomeKind::TIME_OUT );
    r.limit = limit;
    return r;
}

// The side decides which way is back, relative to the record's ball_start.
OutcomeRule
OutcomeRule::ballBack( const char side, const double metres )
{
    OutcomeRule r = rule( OutcomeKind::BALL_BACK, side );
    r.metres = metres;
    return r;
}

OutcomeRule
OutcomeRule::other()
{
    return rule( OutcomeKind::OTHER );
}

// Runs the cheap checks first, each with its own explanation, and then looks for one step of the
// end cycle that fits both the recorded ball and the rule. One fitting step is enough, since a
// standing clock can give a cycle several.
OutcomeVerdict
checkOutcome( const GameLog & log, const vesk::EpisodeRecord & record, const OutcomeTable & table )
{
    OutcomeVerdict v;
    const OutcomeTable::const_iterator rule = table.find( record.outcome );
    if ( rule == table.end() )
    {
        v.explanation = "no rule for the outcome [" + record.outcome + "]";
        return v;
    }
    // The three numbers are stored separately in the record, so they are checked for agreement
    // before the cycles are used to look up steps.
    if ( record.cycles != record.end_cycle - record.start_cycle || record.end_cycle < record.start_cycle )
    {
        v.explanation = "cycles " + std::to_string( record.cycles ) + " is not end_cycle - start_cycle";
        return v;
    }

    const Episode ep( log, record );
    if ( ep.end_begin == ep.end_end )
    {
        v.explanation = "the log has no step at cycle " + std::to_string( record.end_cycle );
        return v;
    }

    // the steps of end_cycle that the trainer can have seen: the ball where it recorded it
    std::string why;
    bool seen = false;
    for ( std::size_t e = ep.end_begin; e < ep.end_end; ++e )
    {
        const LogState & s = log.states()[e];
        // A step with the ball elsewhere is not what the trainer recorded. Letting it through
        // could confirm the outcome on a neighbouring step of the same cycle.
        if ( std::fabs( s.ball_pos.x - record.ball_end.x ) > log.tolerance()
             || std::fabs( s.ball_pos.y - record.ball_end.y ) > log.tolerance() )
        {
            continue;
        }
        seen = true;
        std::string w;
        if ( holds_at( ep, rule->second, e, w ) )
        {
            // That somebody can kick the ball is not enough when the record names a player: that
            // very player must be on the field, allowed by the rule and within reach. A unum of 0
            // names nobody and skips this.
            if ( rule->second.kind == OutcomeKind::KICKABLE && record.unum > 0 )
            {
                // the player the record names can kick the ball
                const char side = record.side == vesk::LEFT ? 'l' : record.side == vesk::RIGHT ? 'r' : 0;
                const LogPlayer * p = s.player( side, record.unum );
                if ( ! p || ! side_matches( rule->second.side, side ) || ( rule->second.skip_goalies && p->goalie )
                     || p->pos.distance( s.ball_pos ) > p->kickable_area + log.tolerance() )
                {
                    if ( why.empty() )
                    {
                        why = "the recorded player " + std::string( 1, side ? side : '?' ) + ' '
                              + std::to_string( record.unum )
                              + ( p ? " is " + num( p->pos.distance( s.ball_pos ) ) + " m from the ball (kickable area "
                                          + num( p->kickable_area ) + ")"
                                    : std::string( " is not on the field" ) );
                    }
                    // Another step of the same cycle may still fit, so the search goes on with the
                    // first reason kept.
                    continue;
                }
            }
            v.holds = true;
            return v;
        }
        if ( why.empty() ) why = w;
    }
    if ( ! seen )
    {
        std::string where;
        // Lists at most three positions, so that a long stoppage does not flood the message.
        for ( std::size_t e = ep.end_begin; e < ep.end_end && e < ep.end_begin + 3; ++e )
        {
            where += ( where.empty() ? "" : ", " ) + point( log.states()[e].ball_pos );
        }
        v.explanation = "ball_end " + point( record.ball_end ) + " is not where the log has the ball at cycle "
                        + std::to_string( record.end_cycle ) + ": " + where;
        return v;
    }
    v.explanation = why;
    return v;
}

// Compares the exit seen in the log with the recorded ball_out. They agree when both have an exit
// at nearly the same point or neither has one; where the log cannot tell, the record gets the
// benefit of the doubt.
OutcomeVerdict
checkBallOut( const GameLog & log, const vesk::EpisodeRecord & record )
{
    OutcomeVerdict v;
    const Episode ep( log, record );
    const LogExit x = first_exit( ep );
    // A record without an exit point has non-finite coordinates, and one such coordinate is enough
    // to treat the point as not recorded.
    const bool recorded = std::isfinite( record.ball_out.x ) && std::isfinite( record.ball_out.y );
    // Nothing can be held against the record in three cases: the log lacks the state before the
    // exit, the ball left at an unknown place and none was recorded, or it neither left nor was
    // recorded as leaving.
    if ( ! x.certain || ( x.left && ! x.known && ! recorded ) || ( ! x.left && ! recorded ) )
    {
        v.holds = true;
        return v;
    }
    // The test above has already returned for a record without an exit, so here a point was
    // recorded.
    if ( ! x.left )
    {
        v.explanation = "ball_out " + point( record.ball_out ) + " but the ball did not leave the field in the episode";
        return v;
    }
    // One of the two points is missing here: the log knows where the ball left but the record does
    // not, or the other way round.
    if ( ! x.known || ! recorded )
    {
        v.explanation = "the ball left the field at cycle " + std::to_string( x.cycle )
                        + ( x.known ? " at " + point( x.at ) : std::string( ", where is not known," ) )
                        + " but ball_out is " + point( record.ball_out );
        return v;
    }
    // the log rounds its numbers: a path nearly along the line moves the crossing far
    const bool goal_line = std::fabs( std::fabs( x.at.x ) - ( HALF_LENGTH + log.ballSize() ) ) < 1.0e-9;
    const double along = std::fabs( goal_line ? x.dir.y : x.dir.x );
    // The floor keeps the ratio finite for a path that runs along the line.
    const double across = std::max( 1.0e-9, std::fabs( goal_line ? x.dir.x : x.dir.y ) );
    // The allowance grows with the slant. With the 2e-4 tolerance and a path (1, 3) over a goal
    // line, along / across is 3 and the limit is 0.002 * 4 = 0.008.
    const double tol = 10.0 * log.tolerance() * ( 1.0 + along / across );
    if ( x.at.distance( record.ball_out ) > tol )
    {
        v.explanation = "the ball left the field at cycle " + std::to_string( x.cycle ) + " at " + point( x.at )
                        + ", not at ball_out " + point( record.ball_out );
        return v;
    }
    v.holds = true;
    return v;
}

// The two checks are independent, so one record can add two lines; an empty result means no
// disagreement was found.
std::vector< std::string >
checkRecords( const GameLog & log, const std::vector< vesk::EpisodeRecord > & records, const OutcomeTable & table )
{
    std::vector< std::string > out;
    for ( const vesk::EpisodeRecord & r : records )
    {
        const OutcomeVerdict v = checkOutcome( log, r, table );
        if ( ! v.holds ) out.push_back( episode_name( r ) + ": " + v.explanation );
        const OutcomeVerdict b = checkBallOut( log, r );
        if ( ! b.holds ) out.push_back( episode_name( r ) + ": " + b.explanation );
    }
    return out;
}

std::vector< std::string >
checkResultsFile( const GameLog & log, const std::string & results_path, const OutcomeTable & table )
{
    std::vector< std::string > out;
    std::ifstream in( results_path );
    if ( ! in )
    {
        out.push_back( results_path + ": cannot be read" );
        return out;
    }
    std::vector< vesk::EpisodeRecord > records;
    std::ostringstream errors;
    // A failed read does not end the check: its error lines come first, and the records it
    // delivered are still judged below.
    if ( ! vesk::readResults( in, results_path, records, errors ) )
    {
        std::istringstream lines( errors.str() );
        std::string line;
        while ( std::getline( lines, line ) ) out.push_back( line );
        // Makes sure a failed read leaves at least one line, as an empty result would look like
        // success.
        if ( out.empty() ) out.push_back( results_path + ": no records" );
    }
    const std::vector< std::string > more = checkRecords( log, records, table );
    out.insert( out.end(), more.begin(), more.end() );
    return out;
}

// A trajectory of another episode or with a wrong end is reported alone, because step-by-step
// findings would then mean little. Later disagreements are collected together.
std::vector< std::string >
checkTrajectory( const GameLog & log, const vesk::EpisodeRecord & record, const vesk::TrajectoryData & t )
{
    std::vector< std::string > out;
    const std::string name = episode_name( record ) + ": trajectory: ";
    const double tol = log.tolerance();
    const auto near = [tol]( const vesk::Vector2D & a, const vesk::Vector2D & b ) {
        // NaN in x stands for no position. Two missing positions are equal, while a missing one
        // and a real one are not; without this test NaN would differ from itself.
        if ( std::isnan( a.x ) || std::isnan( b.x ) ) return std::isnan( a.x ) && std::isnan( b.x );
        return std::fabs( a.x - b.x ) <= tol && std::fabs( a.y - b.y ) <= tol;
    };
    if ( t.index != record.index || t.start_cycle != record.start_cycle || t.end_cycle != record.end_cycle
         || t.outcome != record.outcome )
    {
        out.push_back( name + "episode " + std::to_string( t.index ) + " (" + t.outcome + ", cycles "
                       + std::to_string( t.start_cycle ) + ".." + std::to_string( t.end_cycle ) + ") is another" );
        return out;
    }
    // The size test must come first, since back() on an empty vector is undefined.
    if ( t.size() == 0 || t.cycles.back() != record.end_cycle || ! near( t.ball.back(), record.ball_end ) )
    {
        out.push_back( name + "does not end at cycle " + std::to_string( record.end_cycle ) + " with the ball at "
                       + point( record.ball_end ) );
        return out;
    }
    if ( ! near( t.ball_out, record.ball_out ) )
    {
        out.push_back( name + "the ball left at " + point( t.ball_out ) + ", the record says "
                       + point( record.ball_out ) );
    }
    const Episode ep( log, record );
    for ( std::size_t i = 0; i < t.size(); ++i )
    {
        // Equal neighbouring cycles are allowed, because a standing clock gives several
        // observations the same number. The start cycle itself is refused.
        if ( t.cycles[i] <= record.start_cycle || ( i > 0 && t.cycles[i] < t.cycles[i - 1] ) )
        {
            out.push_back( name + "cycle " + std::to_string( t.cycles[i] ) + " out of order" );
            continue;
        }
        // one step of that cycle shows the ball and every followed player as kept
        bool found = false;
        // Tries the steps sharing that cycle until one fits in full; the ball from one step and a
        // player from another do not add up to a match.
        for ( std::size_t e = log.firstAtOrAfter( t.cycles[i] );
              ! found && e < log.states().size() && log.states()[e].cycle == t.cycles[i]; ++e )
        {
            const LogState & s = log.states()[e];
            bool all = near( s.ball_pos, t.ball[i] );
            for ( std::size_t k = 0; all && k < t.players.size(); ++k )
            {
                const char side = ( t.players[k].side == vesk::LEFT ? 'l' : 'r' );
                const LogPlayer * p = s.player( side, t.players[k].unum );
                // A player absent from the log must have a NaN position in the trajectory, and one
                // who is present must match in place and in being a goalie or not.
                all = ( p ? near( p->pos, t.positions[k][i] ) : std::isnan( t.positions[k][i].x ) )
                      && ( ! p || p->goalie == t.players[k].goalie );
            }
            found = all;
        }
        if ( ! found )
        {
            out.push_back( name + "at cycle " + std::to_string( t.cycles[i] ) + " no step of the log has the ball at "
                           + point( t.ball[i] ) + " and the players where the trajectory has them" );
        }
    }
    // every step after the start cycle up to one of the end cycle's (steps
    // of the start cycle after the setup's, when its clock stood, too)
    const long least =
        static_cast< long >( ep.end_begin ) - static_cast< long >( log.firstAtOrAfter( record.start_cycle + 1 ) ) + 1;
    // Say the start cycle 100 is state 40, and the end cycle 103 has states 43 and 44. Then least
    // is 43 - 41 + 1 = 3 and most is 45 - 41 = 4, as the trainer may have stopped at either of the
    // last two.
    const long most = static_cast< long >( ep.end_end ) - static_cast< long >( ep.first );
    const long n = static_cast< long >( t.size() );
    // The count means something only if each step was to be kept and no observation was missed, by
    // the record as well as by the trajectory.
    if ( t.every == 1 && record.unobserved == 0 && t.unobserved.empty() && ( n < least || n > most ) )
    {
        out.push_back( name + std::to_string( n ) + " observations of " + std::to_string( least ) + " to "
                       + std::to_string( most ) + " steps" );
    }
    return out;
}

// Pairs trajectories with records by position, so both must be in the same order. After a read
// error or a difference in number, the pairs that exist are still compared.
std::vector< std::string >
checkTrajectoriesFile( const GameLog & log,
                       const std::vector< vesk::EpisodeRecord > & records,
                       const std::string & path )
{
    std::vector< std::string > out;
    std::ifstream in( path );
    std::vector< vesk::TrajectoryData > trajectories;
    std::ostringstream errors;
    if ( ! in || ! vesk::readTrajectories( in, path, trajectories, errors ) )
    {
        out.push_back( path + ": cannot be read in full: " + errors.str() );
    }
    if ( trajectories.size() != records.size() )
    {
        out.push_back( path + ": " + std::to_string( trajectories.size() ) + " trajectories for "
                       + std::to_string( records.size() ) + " records" );
    }
    for ( std::size_t i = 0; i < trajectories.size() && i < records.size(); ++i )
    {
        const std::vector< std::string > more = checkTrajectory( log, records[i], trajectories[i] );
        out.insert( out.end(), more.begin(), more.end() );
    }
    return out;
}

// Returns the cycle of the first step before the end cycle at which the outcome already held, or
// -1. An outcome without a rule also gives -1; checkOutcome is what reports that.
long
heldEarlier( const GameLog & log, const vesk::EpisodeRecord & record, const OutcomeTable & table )
{
    const OutcomeTable::const_iterator rule = table.find( record.outcome );
    if ( rule == table.end() || rule->second.kind == OutcomeKind::OTHER )
    {
        return -1;
    }
    const Episode ep( log, record );
    // Stops short of the end cycle, so an outcome that comes true at an earlier step of a stopped
    // end cycle is not called early.
    for ( std::size_t e = ep.first; e < ep.end_begin && e < log.states().size(); ++e )
    {
        std::string why;
        if ( holds_at( ep, rule->second, e, why ) ) return log.states()[e].cycle;
    }
    return -1;
}

// Complements checkOutcome: that one asks whether the outcome held at the end, this one whether
// the episode should have ended sooner. Cycle 0 is a valid finding, hence the comparison with >=
// 0.
std::vector< std::string >
checkExactness( const GameLog & log, const std::vector< vesk::EpisodeRecord > & records, const OutcomeTable & table )
{
    std::vector< std::string > out;
    for ( const vesk::EpisodeRecord & r : records )
    {
        const long c = heldEarlier( log, r, table );
        if ( c >= 0 ) out.push_back( episode_name( r ) + ": the outcome held already at cycle " + std::to_string( c ) );
    }
    return out;
}

} // namespace vesk_test

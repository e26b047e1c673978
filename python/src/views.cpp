// -*-c++-*-

/*!
  \file views.cpp
  \brief What a run saw, for Python: trajectories as numpy arrays and the
  outcomes per bin of a value.
*/

#include "vesk_python.h"

#include <vesk/report/breakdown.h>
#include <vesk/results/trajectory.h>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <climits>
#include <cmath>
#include <sstream>

namespace vesk_python {

using namespace pybind11::literals;

namespace {

// Hands a recorded trajectory and a breakdown of outcomes to Python as read-only classes, and
// offers the breakdown computation as a module function. The numpy properties build a new array at
// each access, so Python may change an array without touching the C++ data. bindViews has to run
// before trajectoryObject or breakdownObject is called, because pybind11 can only cast types that
// are registered. A breakdown call goes from the bound function, which checks and copies its
// Python arguments, to breakdownObject, where a failed computation becomes a ValueError.
py::object
point_or_none( const vesk::Vector2D & p )
{
    // One coordinate that is NaN or infinite is enough for None, so Python does not get a
    // half-valid point.
    if ( ! std::isfinite( p.x ) || ! std::isfinite( p.y ) ) return py::none();
    return py::cast( p );
}

py::array_t< double >
ball_array( const vesk::TrajectoryData & t )
{
    // The second axis stays 2 even without observations: an empty trajectory gives shape (0, 2),
    // which still allows a[:, 0].
    py::array_t< double > a( { static_cast< py::ssize_t >( t.size() ), static_cast< py::ssize_t >( 2 ) } );
    // The unchecked view tests the number of dimensions once and skips bounds checks per element,
    // so the loop has to stay inside the shape given above.
    auto m = a.mutable_unchecked< 2 >();
    for ( std::size_t i = 0; i < t.size(); ++i )
    {
        // The index runs to t.size(), not to ball.size(), so ball must hold at least that many
        // entries.
        m( i, 0 ) = t.ball[i].x;
        m( i, 1 ) = t.ball[i].y;
    }
    return a;
}

py::array_t< double >
players_array( const vesk::TrajectoryData & t )
{
    // The middle axis follows players, not positions, so index p here means the same player as in
    // player_ids and goalies.
    const std::size_t k = t.players.size();
    py::array_t< double > a(
        { static_cast< py::ssize_t >( t.size() ), static_cast< py::ssize_t >( k ), static_cast< py::ssize_t >( 2 ) } );
    auto m = a.mutable_unchecked< 3 >();
    for ( std::size_t i = 0; i < t.size(); ++i )
    {
        for ( std::size_t p = 0; p < k; ++p )
        {
            // A missing or short row is filled with NaN: with 3 positions in a trajectory of 5
            // observations, i = 3 and 4 give NaN. The test of p must come first, since it guards
            // positions[p]. The reference binds to a temporary, whose life lasts to the end of the
            // loop body.
            const vesk::Vector2D & v =
                ( p < t.positions.size() && i < t.positions[p].size() ? t.positions[p][i]
                                                                      : vesk::Vector2D( NAN, NAN ) );
            m( i, p, 0 ) = v.x;
            m( i, p, 1 ) = v.y;
        }
    }
    return a;
}

} // namespace

// The cast copies the trajectory, so the Python object stays valid after t is gone.
py::object
trajectoryObject( const vesk::TrajectoryData & t )
{
    return py::cast( t );
}

py::object
breakdownObject( const std::vector< vesk::EpisodeRecord > & records,
                 const std::string & name,
                 const long bins,
                 const std::vector< std::string > & outcomes )
{
    vesk::Breakdown b;
    std::string error;
    // The narrowing to int loses nothing for values from 1 to INT_MAX, which is what the Python
    // function below lets through; another caller has to keep that range itself.
    if ( ! vesk::breakDown( records, name, static_cast< int >( bins ), outcomes, &b, &error ) )
    {
        throw py::value_error( error );
    }
    return py::cast( b );
}

// The Vector2D behind ball_out and the EpisodeRecord taken by breakdown are registered by
// bindValues, which must have run before Python uses them.
void
bindViews( py::module_ & m )
{
    py::class_< vesk::TrajectoryData >(
        m, "Trajectory",
        "What the trainer saw of one episode, observation by observation (a --trajectories line):\n"
        "cycles (n,), ball (n, 2) and players (n, k, 2) as numpy arrays, NaN where not seen;\n"
        "player_ids and goalies say who the k players are." )
        .def_readonly( "run", &vesk::TrajectoryData::run, "the run of a merged episode (from 1); 0 in one run" )
        .def_readonly( "index", &vesk::TrajectoryData::index )
        .def_readonly( "start_cycle", &vesk::TrajectoryData::start_cycle )
        .def_readonly( "end_cycle", &vesk::TrajectoryData::end_cycle )
        .def_readonly( "outcome", &vesk::TrajectoryData::outcome )
        .def_readonly( "every", &vesk::TrajectoryData::every,
                       "1 when every observation is kept; 2, 4 ... for an episode thinned to trajectory_cycles" )
        .def_property_readonly(
            "cycles",
            []( const vesk::TrajectoryData & t ) {
                // Copied one by one into a fixed 64-bit element type, whatever integer type the
                // trajectory stores.
                py::array_t< long long > a( static_cast< py::ssize_t >( t.size() ) );
                auto m = a.mutable_unchecked< 1 >();
                for ( std::size_t i = 0; i < t.size(); ++i ) m( i ) = t.cycles[i];
                return a;
            },
            "the cycle of each observation kept (numpy int64, n)" )
        .def_property_readonly( "ball", &ball_array,
                                "the ball at each observation (numpy float64, n x 2; NaN: not seen)" )
        .def_property_readonly( "players", &players_array,
                                "each player at each observation (numpy float64, n x k x 2; NaN: not seen)" )
        .def_property_readonly(
            "player_ids",
            []( const vesk::TrajectoryData & t ) {
                // Listed in the order of t.players, so entry p belongs to players[:, p].
                py::list l;
                for ( const vesk::TrajectoryPlayer & p : t.players ) l.append( py::make_tuple( p.side, p.unum ) );
                return l;
            },
            "(side, unum) of each of the k players" )
        .def_property_readonly(
            "goalies",
            []( const vesk::TrajectoryData & t ) {
                py::list l;
                for ( const vesk::TrajectoryPlayer & p : t.players ) l.append( p.goalie );
                return l;
            },
            "whether each of the k players is its team's goalie" )
        .def_property_readonly(
            "unobserved",
            []( const vesk::TrajectoryData & t ) {
                py::list l;
                for ( const auto & u : t.unobserved ) l.append( py::make_tuple( u.first, u.second ) );
                return l;
            },
            "the cycles no see_global showed, as (first, last) ranges" )
        .def_property_readonly(
            "ball_out", []( const vesk::TrajectoryData & t ) { return point_or_none( t.ball_out ); },
            "where the ball first left the field, or None" )
        .def_property_readonly(
            "out_cycle",
            []( const vesk::TrajectoryData & t ) -> py::object {
                // A negative cycle stands for none. The lambda names its return type because None
                // and an int are different C++ types.
                if ( t.out_cycle < 0 ) return py::none();
                return py::int_( t.out_cycle );
            },
            "the cycle of the observation that showed it out, or None" )
        .def( "__len__", &vesk::TrajectoryData::size )
        .def( "__repr__", []( const vesk::TrajectoryData & t ) {
            // Index 3, outcome goal, 120 observations and 4 players read as "Trajectory(3, goal,
            // 120 observations, 4 players)".
            return "Trajectory(" + std::to_string( t.index ) + ", " + t.outcome + ", " + std::to_string( t.size() )
                   + " observations, " + std::to_string( t.players.size() ) + " players)";
        } );

    py::class_< vesk::Breakdown >(
        m, "Breakdown",
        "The outcomes per bin of a value: equal-width bins from its smallest to its largest value,\n"
        "each [lo, hi), the last [lo, hi]; str() is the table episode_merge --by prints." )
        .def_readonly( "value", &vesk::Breakdown::value )
        .def_readonly( "outcomes", &vesk::Breakdown::outcomes, "the outcomes in the drill's order" )
        .def_readonly( "episodes", &vesk::Breakdown::episodes, "the records binned" )
        .def_readonly( "without", &vesk::Breakdown::without, "the records without the value (or not finite)" )
        .def_property_readonly(
            "edges",
            []( const vesk::Breakdown & b ) {
                py::list l;
                // Each bin gives its lower edge and the last one its upper edge too: bins 0 to 5
                // and 5 to 10 give [0, 5, 10]. Without bins the list is empty, and back() is not
                // called.
                for ( const vesk::BreakdownBin & bin : b.bins ) l.append( bin.lo );
                if ( ! b.bins.empty() ) l.append( b.bins.back().hi );
                return l;
            },
            "the bins' edges, one more than bins" )
        .def_property_readonly(
            "bins",
            []( const vesk::Breakdown & b ) {
                py::list l;
                for ( std::size_t i = 0; i < b.bins.size(); ++i )
                {
                    const vesk::BreakdownBin & bin = b.bins[i];
                    py::dict counts;
                    py::dict shares;
                    // counts of a bin runs parallel to b.outcomes, so one k selects both the label
                    // and its number; share takes the bin's index and that same k.
                    for ( std::size_t k = 0; k < b.outcomes.size(); ++k )
                    {
                        counts[py::str( b.outcomes[k] )] = bin.counts[k];
                        shares[py::str( b.outcomes[k] )] = b.share( i, k );
                    }
                    l.append( py::dict( "lo"_a = bin.lo, "hi"_a = bin.hi, "episodes"_a = bin.episodes,
                                        "counts"_a = counts, "shares"_a = shares ) );
                }
                return l;
            },
            "each bin: {'lo', 'hi', 'episodes', 'counts': {outcome: n}, 'shares': {outcome: 0..1}}" )
        .def( "__str__",
              []( const vesk::Breakdown & b ) {
                  std::ostringstream os;
                  b.print( os );
                  return os.str();
              } )
        .def( "__repr__", []( const vesk::Breakdown & b ) {
            return "<vesk.Breakdown by " + b.value + ": " + std::to_string( b.bins.size() ) + " bins, "
                   + std::to_string( b.episodes ) + " episodes>";
        } );

    m.def(
        "breakdown",
        []( py::object records, py::object name, py::object bins, py::object outcomes ) {
            // Left empty when outcomes is None, which stands for the order in which the outcomes
            // come.
            std::vector< std::string > order;
            if ( ! outcomes.is_none() )
            {
                for ( py::handle o : py::iterable( outcomes ) ) order.push_back( toString( o, "outcomes" ) );
            }
            // Converted in a statement of its own, so a wrong record is reported before a wrong
            // name or bins.
            const std::vector< vesk::EpisodeRecord > rs = recordsOf( records, "records" );
            return breakdownObject( rs, toString( name, "name" ), toInt( bins, "bins", 1, INT_MAX ), order );
        },
        "records"_a, "name"_a, "bins"_a = 5, "outcomes"_a = py::none(),
        "The outcomes per bin of a drawn value (or a number every record has, such as 'cycles'): "
        "vesk.Breakdown.  outcomes: their order (the drill's); by default as they come." );
}

} // namespace vesk_python

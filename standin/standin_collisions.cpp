// -*-c++-*-

/*!
  \file standin_collisions.cpp
  \brief Collisions of the real server's model (stadium.cpp of rcssserver 19).
*/

#include "standin_collisions.h"
#include "standin_pitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace standin {

using namespace pitch;

// Separates overlapping bodies by repeated averaging. In a round, resolve tests the positions as
// they stood at its start, sums the places proposed for a body and then moves it to their mean, so
// the order of the pairs doesn't decide the outcome. Velocities change once, after the last round.
// The collision flags on the players outlive the call and add up until clearFlags is called.
Collisions::Collisions(
    FieldState & state, const ParamSet & params, const FieldMeasures & measures, Random & model_rng, Referee & referee )
    : M_state( state ),
      M_params( params ),
      M_measures( measures ),
      M_model_rng( model_rng ),
      M_referee( referee )
{ }

void
Collisions::resolve()
{
    if ( ! M_state.config.server_models ) return;

    // sum, count and collided share their index with M_state.players, so its size has to stay the
    // same until resolve ends.
    const std::size_t n = M_state.players.size();
    std::vector< Vec > sum( n );
    std::vector< int > count( n, 0 );
    std::vector< char > collided( n, 0 );
    Vec ball_sum;
    int ball_count = 0;
    bool ball_collided = false;

    // Proposes places for two circles on opposite sides of their midpoint, without moving them.
    // With radii 0.3 and 0.3 and centres at x = 0 and 0.4, the midpoint is 0.2 and half is 0.3 +
    // EPS, giving about -0.1 and 0.5. Both get the same distance from the midpoint even if their
    // radii differ.
    auto apart = [this]( const Vec & a, const Vec & b, const double ra, const double rb, Vec * na, Vec * nb ) {
        const Vec mid = { ( a.x + b.x ) / 2.0, ( a.y + b.y ) / 2.0 };
        Vec mid2a = { a.x - mid.x, a.y - mid.y };
        Vec mid2b = { b.x - mid.x, b.y - mid.y };
        const double half = ( ra + rb ) / 2.0 + EPS;
        // Centres that coincide give no direction to push along, so a random one is drawn.
        if ( ( a.x == b.x && a.y == b.y ) || ( norm( mid2a ) < EPS && norm( mid2b ) < EPS ) )
        {
            const double angle = drand( M_model_rng, -PI, PI );
            mid2a = polar( half, angle );
            mid2b = polar( half, normalize_rad( angle + PI ) );
        }
        else
        {
            mid2a = with_length( mid2a, half );
            mid2b = with_length( mid2b, half );
        }
        *na = { mid.x + mid2a.x, mid.y + mid2a.y };
        *nb = { mid.x + mid2b.x, mid.y + mid2b.y };
        const double min2 = ( ra + rb ) * ( ra + rb );
        // Rounding could leave the pair a hair too close and make it count as an overlap again;
        // small stretches, ten at most, open the gap.
        for ( int k = 0; k < 10; ++k )
        {
            const double dx = na->x - nb->x;
            const double dy = na->y - nb->y;
            if ( dx * dx + dy * dy >= min2 ) break;
            mid2a = with_length( mid2a, norm( mid2a ) * 1.0001 );
            mid2b = with_length( mid2b, norm( mid2b ) * 1.0001 );
            *na = { mid.x + mid2a.x, mid.y + mid2a.y };
            *nb = { mid.x + mid2b.x, mid.y + mid2b.y };
        }
    };

    bool col = false;
    int rounds = 10;
    do {
        col = false;
        // The sums belong to one round, while collided and ball_collided are kept across rounds
        // for the bounce at the end.
        std::fill( sum.begin(), sum.end(), Vec() );
        std::fill( count.begin(), count.end(), 0 );
        ball_sum = Vec();
        ball_count = 0;

        for ( std::size_t i = 0; i < n; ++i )
        {
            Player & p = M_state.players[i];
            // The goalie holding the ball is exempt from ball contact but still takes part in the
            // player pairs below.
            if ( static_cast< int >( i ) == M_state.catcher ) continue;
            const double size = typeOf( M_params, p ).player_size;
            const double dx = M_state.ball_pos.x - p.pos.x;
            const double dy = M_state.ball_pos.y - p.pos.y;
            // Squares are compared to save the root. Bodies that exactly touch don't collide.
            if ( dx * dx + dy * dy >= ( M_measures.ball_size + size ) * ( M_measures.ball_size + size ) ) continue;
            col = true;
            p.client.ball_collide = true;
            // Runs again in a later round if the overlap persists, so one call of resolve can
            // report the same touch several times.
            M_referee.touch( static_cast< int >( i ), 0.0, M_state.cycle );
            Vec nb;
            Vec np;
            if ( M_state.mode == "play_on" )
            {
                apart( M_state.ball_pos, p.pos, M_measures.ball_size, size, &nb, &np );
            }
            else
            {
                // Outside play_on the player takes the whole shift, to the sum of the radii plus
                // EPS from the ball.
                Vec b2p;
                if ( M_state.ball_pos.x == p.pos.x && M_state.ball_pos.y == p.pos.y )
                {
                    b2p = polar( M_measures.ball_size + size + EPS, drand( M_model_rng, -PI, PI ) );
                }
                else
                {
                    b2p = with_length( { p.pos.x - M_state.ball_pos.x, p.pos.y - M_state.ball_pos.y },
                                       M_measures.ball_size + size + EPS );
                }
                // The ball proposes its own place, so the mean leaves it there, yet it still
                // counts as having collided.
                nb = M_state.ball_pos;
                np = { M_state.ball_pos.x + b2p.x, M_state.ball_pos.y + b2p.y };
            }
            ball_sum.x += nb.x;
            ball_sum.y += nb.y;
            ++ball_count;
            ball_collided = true;
            sum[i].x += np.x;
            sum[i].y += np.y;
            ++count[i];
            collided[i] = 1;
        }

        // Written as i + 1 < n because n is unsigned and n - 1 would wrap around with no players.
        // Starting j at i + 1 visits a pair once.
        for ( std::size_t i = 0; i + 1 < n; ++i )
        {
            for ( std::size_t j = i + 1; j < n; ++j )
            {
                Player & a = M_state.players[i];
                Player & b = M_state.players[j];
                const double sa = typeOf( M_params, a ).player_size;
                const double sb = typeOf( M_params, b ).player_size;
                const double dx = a.pos.x - b.pos.x;
                const double dy = a.pos.y - b.pos.y;
                if ( dx * dx + dy * dy >= ( sa + sb ) * ( sa + sb ) ) continue;
                col = true;
                a.client.player_collide = true;
                b.client.player_collide = true;
                Vec na;
                Vec nb;
                apart( a.pos, b.pos, sa, sb, &na, &nb );
                sum[i].x += na.x;
                sum[i].y += na.y;
                ++count[i];
                collided[i] = 1;
                sum[j].x += nb.x;
                sum[j].y += nb.y;
                ++count[j];
                collided[j] = 1;
            }
        }

        // A body pushed to x = 1.0 by one neighbour and to 1.4 by another lands on 1.2, which may
        // overlap again; hence the further rounds.
        if ( ball_count > 0 ) M_state.ball_pos = { ball_sum.x / ball_count, ball_sum.y / ball_count };
        for ( std::size_t i = 0; i < n; ++i )
        {
            if ( count[i] > 0 ) M_state.players[i].pos = { sum[i].x / count[i], sum[i].y / count[i] };
        }
        // The loop ends after a round without overlaps or after the tenth, so a dense crowd may
        // still overlap a little.
        --rounds;
    } while ( col && rounds > 0 );

    if ( ball_collided )
    {
        // Applied once, however many hits there were: (1.0, -0.5) becomes (-0.1, 0.05).
        M_state.ball_vel.x *= -0.1;
        M_state.ball_vel.y *= -0.1;
    }
    for ( std::size_t i = 0; i < n; ++i )
    {
        if ( ! collided[i] ) continue;
        M_state.players[i].vel.x *= -0.1;
        M_state.players[i].vel.y *= -0.1;
    }
}

void
Collisions::clearFlags()
{
    // resolve sets flags but doesn't reset them, so this belongs after they have been reported;
    // earlier, a hit would be lost.
    for ( Player & p : M_state.players )
    {
        p.client.ball_collide = false;
        p.client.player_collide = false;
        p.client.post_collide = false;
    }
}

} // namespace standin

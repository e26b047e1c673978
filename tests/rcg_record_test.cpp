// Tests of the game-log parameter records and their byte helpers.

#include "support/files.h"

#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/simparam/util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace rcg = vesk::rcg;
using vesk::PlayerParam;
using vesk::PlayerType;
using vesk::ServerParam;

namespace {

using vesk_test::read_file;

// Copies the in-memory bytes of a value, so a test can state the byte order of a field literally
// and get the same answer on hosts of either endianness. Padding is copied too, so a whole record
// must be zeroed before it is filled if its bytes are to be compared.
template < typename T >
std::vector< unsigned char >
bytes_of( const T & v )
{
    std::vector< unsigned char > b( sizeof( v ) );
    std::memcpy( b.data(), &v, sizeof( v ) );
    return b;
}

// The reverse of bytes_of. The vector must hold at least sizeof( T ) bytes, since that many are
// copied without a check, and T must be trivially copyable.
template < typename T >
T
from_bytes( const std::vector< unsigned char > & b )
{
    T v;
    std::memcpy( &v, b.data(), sizeof( v ) );
    return v;
}

typedef std::vector< unsigned char > Bytes;

// One row of a layout table: where the compiler placed a field, next to where the record format
// needs it. The expected numbers are written by hand, so a reordered or retyped field shows up as
// a difference.
struct FieldLayout {
    const char * name;
    std::size_t offset;
    std::size_t width;
    std::size_t expected_offset;
    std::size_t expected_width;
};

// Builds one FieldLayout row in member order. The name, actual offset and actual width are taken
// from the struct, and the two literals given in the table become the expected pair.
#define VESK_FIELD( record, field, off, width )                                                                        \
    {                                                                                                                  \
#field, offsetof( rcg::record, field ), sizeof( rcg::record::field ), off, width                               \
    }

// The offsets include alignment gaps. For example, team_actuator_noise takes bytes 84 and 85, and
// the next 4-byte field starts at 88. The jump from 352 to 376 is the unused block, which is
// checked separately because it has no row here.
const FieldLayout SERVER_PARAMS_LAYOUT[] = {
    VESK_FIELD( server_params_t, goal_width, 0, 4 ),
    VESK_FIELD( server_params_t, inertia_moment, 4, 4 ),
    VESK_FIELD( server_params_t, player_size, 8, 4 ),
    VESK_FIELD( server_params_t, player_decay, 12, 4 ),
    VESK_FIELD( server_params_t, player_rand, 16, 4 ),
    VESK_FIELD( server_params_t, player_weight, 20, 4 ),
    VESK_FIELD( server_params_t, player_speed_max, 24, 4 ),
    VESK_FIELD( server_params_t, player_accel_max, 28, 4 ),
    VESK_FIELD( server_params_t, stamina_max, 32, 4 ),
    VESK_FIELD( server_params_t, stamina_inc_max, 36, 4 ),
    VESK_FIELD( server_params_t, recover_init, 40, 4 ),
    VESK_FIELD( server_params_t, recover_dec_thr, 44, 4 ),
    VESK_FIELD( server_params_t, recover_min, 48, 4 ),
    VESK_FIELD( server_params_t, recover_dec, 52, 4 ),
    VESK_FIELD( server_params_t, effort_init, 56, 4 ),
    VESK_FIELD( server_params_t, effort_dec_thr, 60, 4 ),
    VESK_FIELD( server_params_t, effort_min, 64, 4 ),
    VESK_FIELD( server_params_t, effort_dec, 68, 4 ),
    VESK_FIELD( server_params_t, effort_inc_thr, 72, 4 ),
    VESK_FIELD( server_params_t, effort_inc, 76, 4 ),
    VESK_FIELD( server_params_t, kick_rand, 80, 4 ),
    VESK_FIELD( server_params_t, team_actuator_noise, 84, 2 ),
    VESK_FIELD( server_params_t, prand_factor_l, 88, 4 ),
    VESK_FIELD( server_params_t, prand_factor_r, 92, 4 ),
    VESK_FIELD( server_params_t, kick_rand_factor_l, 96, 4 ),
    VESK_FIELD( server_params_t, kick_rand_factor_r, 100, 4 ),
    VESK_FIELD( server_params_t, ball_size, 104, 4 ),
    VESK_FIELD( server_params_t, ball_decay, 108, 4 ),
    VESK_FIELD( server_params_t, ball_rand, 112, 4 ),
    VESK_FIELD( server_params_t, ball_weight, 116, 4 ),
    VESK_FIELD( server_params_t, ball_speed_max, 120, 4 ),
    VESK_FIELD( server_params_t, ball_accel_max, 124, 4 ),
    VESK_FIELD( server_params_t, dash_power_rate, 128, 4 ),
    VESK_FIELD( server_params_t, kick_power_rate, 132, 4 ),
    VESK_FIELD( server_params_t, kickable_margin, 136, 4 ),
    VESK_FIELD( server_params_t, control_radius, 140, 4 ),
    VESK_FIELD( server_params_t, control_radius_width, 144, 4 ),
    VESK_FIELD( server_params_t, maxpower, 148, 4 ),
    VESK_FIELD( server_params_t, minpower, 152, 4 ),
    VESK_FIELD( server_params_t, maxmoment, 156, 4 ),
    VESK_FIELD( server_params_t, minmoment, 160, 4 ),
    VESK_FIELD( server_params_t, maxneckmoment, 164, 4 ),
    VESK_FIELD( server_params_t, minneckmoment, 168, 4 ),
    VESK_FIELD( server_params_t, maxneckang, 172, 4 ),
    VESK_FIELD( server_params_t, minneckang, 176, 4 ),
    VESK_FIELD( server_params_t, visible_angle, 180, 4 ),
    VESK_FIELD( server_params_t, visible_distance, 184, 4 ),
    VESK_FIELD( server_params_t, wind_dir, 188, 4 ),
    VESK_FIELD( server_params_t, wind_force, 192, 4 ),
    VESK_FIELD( server_params_t, wind_ang, 196, 4 ),
    VESK_FIELD( server_params_t, wind_rand, 200, 4 ),
    VESK_FIELD( server_params_t, kickable_area, 204, 4 ),
    VESK_FIELD( server_params_t, catchable_area_l, 208, 4 ),
    VESK_FIELD( server_params_t, catchable_area_w, 212, 4 ),
    VESK_FIELD( server_params_t, catch_probability, 216, 4 ),
    VESK_FIELD( server_params_t, goalie_max_moves, 220, 2 ),
    VESK_FIELD( server_params_t, ckick_margin, 224, 4 ),
    VESK_FIELD( server_params_t, offside_active_area_size, 228, 4 ),
    VESK_FIELD( server_params_t, wind_none, 232, 2 ),
    VESK_FIELD( server_params_t, wind_random, 234, 2 ),
    VESK_FIELD( server_params_t, say_coach_cnt_max, 236, 2 ),
    VESK_FIELD( server_params_t, say_coach_msg_size, 238, 2 ),
    VESK_FIELD( server_params_t, clang_win_size, 240, 2 ),
    VESK_FIELD( server_params_t, clang_define_win, 242, 2 ),
    VESK_FIELD( server_params_t, clang_meta_win, 244, 2 ),
    VESK_FIELD( server_params_t, clang_advice_win, 246, 2 ),
    VESK_FIELD( server_params_t, clang_info_win, 248, 2 ),
    VESK_FIELD( server_params_t, clang_mess_delay, 250, 2 ),
    VESK_FIELD( server_params_t, clang_mess_per_cycle, 252, 2 ),
    VESK_FIELD( server_params_t, half_time, 254, 2 ),
    VESK_FIELD( server_params_t, simulator_step, 256, 2 ),
    VESK_FIELD( server_params_t, send_step, 258, 2 ),
    VESK_FIELD( server_params_t, recv_step, 260, 2 ),
    VESK_FIELD( server_params_t, sense_body_step, 262, 2 ),
    VESK_FIELD( server_params_t, lcm_step, 264, 2 ),
    VESK_FIELD( server_params_t, say_msg_size, 266, 2 ),
    VESK_FIELD( server_params_t, hear_max, 268, 2 ),
    VESK_FIELD( server_params_t, hear_inc, 270, 2 ),
    VESK_FIELD( server_params_t, hear_decay, 272, 2 ),
    VESK_FIELD( server_params_t, catch_ban_cycle, 274, 2 ),
    VESK_FIELD( server_params_t, slow_down_factor, 276, 2 ),
    VESK_FIELD( server_params_t, use_offside, 278, 2 ),
    VESK_FIELD( server_params_t, forbid_kick_off_offside, 280, 2 ),
    VESK_FIELD( server_params_t, offside_kick_margin, 284, 4 ),
    VESK_FIELD( server_params_t, audio_cut_dist, 288, 4 ),
    VESK_FIELD( server_params_t, quantize_step, 292, 4 ),
    VESK_FIELD( server_params_t, quantize_step_l, 296, 4 ),
    VESK_FIELD( server_params_t, quantize_step_dir, 300, 4 ),
    VESK_FIELD( server_params_t, quantize_step_dist_team_l, 304, 4 ),
    VESK_FIELD( server_params_t, quantize_step_dist_team_r, 308, 4 ),
    VESK_FIELD( server_params_t, quantize_step_dist_l_team_l, 312, 4 ),
    VESK_FIELD( server_params_t, quantize_step_dist_l_team_r, 316, 4 ),
    VESK_FIELD( server_params_t, quantize_step_dir_team_l, 320, 4 ),
    VESK_FIELD( server_params_t, quantize_step_dir_team_r, 324, 4 ),
    VESK_FIELD( server_params_t, coach, 328, 2 ),
    VESK_FIELD( server_params_t, coach_w_referee, 330, 2 ),
    VESK_FIELD( server_params_t, old_coach_hear, 332, 2 ),
    VESK_FIELD( server_params_t, send_vi_step, 334, 2 ),
    VESK_FIELD( server_params_t, slowness_on_top_for_left_team, 336, 4 ),
    VESK_FIELD( server_params_t, slowness_on_top_for_right_team, 340, 4 ),
    VESK_FIELD( server_params_t, keepaway_length, 344, 4 ),
    VESK_FIELD( server_params_t, keepaway_width, 348, 4 ),
    VESK_FIELD( server_params_t, start_goal_l, 376, 2 ),
    VESK_FIELD( server_params_t, start_goal_r, 378, 2 ),
    VESK_FIELD( server_params_t, fullstate_l, 380, 2 ),
    VESK_FIELD( server_params_t, fullstate_r, 382, 2 ),
    VESK_FIELD( server_params_t, drop_ball_time, 384, 2 ),
    VESK_FIELD( server_params_t, synch_mode, 386, 2 ),
    VESK_FIELD( server_params_t, synch_offset, 388, 2 ),
    VESK_FIELD( server_params_t, synch_micro_sleep, 390, 2 ),
    VESK_FIELD( server_params_t, point_to_ban, 392, 2 ),
    VESK_FIELD( server_params_t, point_to_duration, 394, 2 ),
};
// Three 2-byte counts fill bytes 0 to 5, two bytes of padding follow, and 4-byte fields run from 8
// up to the record's end at 88.
const FieldLayout PLAYER_PARAMS_LAYOUT[] = {
    VESK_FIELD( player_params_t, player_types, 0, 2 ),
    VESK_FIELD( player_params_t, subs_max, 2, 2 ),
    VESK_FIELD( player_params_t, pt_max, 4, 2 ),
    VESK_FIELD( player_params_t, player_speed_max_delta_min, 8, 4 ),
    VESK_FIELD( player_params_t, player_speed_max_delta_max, 12, 4 ),
    VESK_FIELD( player_params_t, stamina_inc_max_delta_factor, 16, 4 ),
    VESK_FIELD( player_params_t, player_decay_delta_min, 20, 4 ),
    VESK_FIELD( player_params_t, player_decay_delta_max, 24, 4 ),
    VESK_FIELD( player_params_t, inertia_moment_delta_factor, 28, 4 ),
    VESK_FIELD( player_params_t, dash_power_rate_delta_min, 32, 4 ),
    VESK_FIELD( player_params_t, dash_power_rate_delta_max, 36, 4 ),
    VESK_FIELD( player_params_t, player_size_delta_factor, 40, 4 ),
    VESK_FIELD( player_params_t, kickable_margin_delta_min, 44, 4 ),
    VESK_FIELD( player_params_t, kickable_margin_delta_max, 48, 4 ),
    VESK_FIELD( player_params_t, kick_rand_delta_factor, 52, 4 ),
    VESK_FIELD( player_params_t, extra_stamina_delta_min, 56, 4 ),
    VESK_FIELD( player_params_t, extra_stamina_delta_max, 60, 4 ),
    VESK_FIELD( player_params_t, effort_max_delta_factor, 64, 4 ),
    VESK_FIELD( player_params_t, effort_min_delta_factor, 68, 4 ),
    VESK_FIELD( player_params_t, random_seed, 72, 4 ),
    VESK_FIELD( player_params_t, new_dash_power_rate_delta_min, 76, 4 ),
    VESK_FIELD( player_params_t, new_dash_power_rate_delta_max, 80, 4 ),
    VESK_FIELD( player_params_t, new_stamina_inc_max_delta_factor, 84, 4 ),
};
// The 2-byte id is padded to 4, then eleven 4-byte fields follow: 4 + 11 * 4 = 48, the size of the
// record.
const FieldLayout PLAYER_TYPE_LAYOUT[] = {
    VESK_FIELD( player_type_t, id, 0, 2 ),
    VESK_FIELD( player_type_t, player_speed_max, 4, 4 ),
    VESK_FIELD( player_type_t, stamina_inc_max, 8, 4 ),
    VESK_FIELD( player_type_t, player_decay, 12, 4 ),
    VESK_FIELD( player_type_t, inertia_moment, 16, 4 ),
    VESK_FIELD( player_type_t, dash_power_rate, 20, 4 ),
    VESK_FIELD( player_type_t, player_size, 24, 4 ),
    VESK_FIELD( player_type_t, kickable_margin, 28, 4 ),
    VESK_FIELD( player_type_t, kick_rand, 32, 4 ),
    VESK_FIELD( player_type_t, extra_stamina, 36, 4 ),
    VESK_FIELD( player_type_t, effort_max, 40, 4 ),
    VESK_FIELD( player_type_t, effort_min, 44, 4 ),
};

#undef VESK_FIELD

// Takes the array by reference so that N is deduced and the loop covers the whole table; as a
// pointer it would lose its length.
template < std::size_t N >
void
check_layout( const FieldLayout ( &layout )[N] )
{
    for ( const FieldLayout & f : layout )
    {
        // Non-fatal checks, so one run lists every displaced field by name. A single inserted
        // field typically shifts all those after it.
        EXPECT_EQ( f.expected_offset, f.offset ) << f.name;
        EXPECT_EQ( f.expected_width, f.width ) << f.name;
    }
}

TEST( RcgRecordTest, FieldOffsetsAndWidths )
{
    check_layout( SERVER_PARAMS_LAYOUT );
    check_layout( PLAYER_PARAMS_LAYOUT );
    check_layout( PLAYER_TYPE_LAYOUT );

    // Guards the table rather than the struct: a row dropped by accident would otherwise leave its
    // field unchecked without notice.
    EXPECT_EQ( 112u, std::size( SERVER_PARAMS_LAYOUT ) );
    // 352 + 24 = 376, the expected offset of start_goal_l, so the unused block exactly fills the
    // hole in the table.
    EXPECT_EQ( 352u, offsetof( rcg::server_params_t, unused ) );
    EXPECT_EQ( 24u, sizeof( rcg::server_params_t::unused ) );
    // The last field ends at 394 + 2 = 396, so the size check also rules out an extra field or
    // padding at the end, which the offset checks cannot see.
    EXPECT_EQ( 396u, sizeof( rcg::server_params_t ) );
    EXPECT_EQ( 88u, sizeof( rcg::player_params_t ) );
    EXPECT_EQ( 48u, sizeof( rcg::player_type_t ) );
}

// Pins the two fixed-point scales and the big-endian byte order. The long form counts in 1/65536
// and the short form in 1/16.
TEST( RcgRecordTest, ByteHelpers )
{
    // 1.0 * 65536 is 0x00010000, stored high byte first. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ( ( Bytes{ 0x00, 0x01, 0x00, 0x00 } ), bytes_of( rcg::hdtonl( 1.0 ) ) );
    EXPECT_EQ( 1.0, rcg::nltohd( from_bytes< rcg::Int32 >( { 0x00, 0x01, 0x00, 0x00 } ) ) );
    // -65536 in two's complement is 0xffff0000.
    EXPECT_EQ( ( Bytes{ 0xff, 0xff, 0x00, 0x00 } ), bytes_of( rcg::hdtonl( -1.0 ) ) );
    EXPECT_EQ( -1.0, rcg::nltohd( rcg::hdtonl( -1.0 ) ) );

    // 2.5 * 16 = 40 = 0x28.
    EXPECT_EQ( ( Bytes{ 0x00, 0x28 } ), bytes_of( rcg::hdtons( 2.5 ) ) );
    EXPECT_EQ( 2.5, rcg::nstohd( from_bytes< rcg::Int16 >( { 0x00, 0x28 } ) ) );

    EXPECT_EQ( ( Bytes{ 0x00, 0x01 } ), bytes_of( rcg::hbtons( true ) ) );
    EXPECT_EQ( ( Bytes{ 0x00, 0x00 } ), bytes_of( rcg::hbtons( false ) ) );
    // Flags are written as 0 or 1, but any non-zero value reads back as true; 2 stands for that
    // here.
    EXPECT_TRUE( rcg::nstohb( from_bytes< rcg::Int16 >( { 0x00, 0x02 } ) ) );
    EXPECT_FALSE( rcg::nstohb( from_bytes< rcg::Int16 >( { 0x00, 0x00 } ) ) );

    EXPECT_EQ( ( Bytes{ 0x01, 0x2c } ), bytes_of( rcg::hitons( 300 ) ) );
    EXPECT_EQ( ( Bytes{ 0xff, 0xfe } ), bytes_of( rcg::hitons( -2 ) ) );
    EXPECT_EQ( -2, rcg::nstohi( rcg::hitons( -2 ) ) );
    // Plain integers wrap where the fixed-point helpers clamp: the 5 above the low 16 bits is
    // simply lost.
    EXPECT_EQ( 0x1234, rcg::nstohi( rcg::hitons( 0x51234 ) ) ); // low 16 bits

    // the long-scale value of 1.99999 is 131071 / 65536, which truncates to 31 / 16
    EXPECT_EQ( 31, rcg::nstohi( rcg::nltons( rcg::hdtonl( 1.99999 ) ) ) );
    // Narrowing truncates toward zero. -131071 / 4096 is about -31.9998, which gives -31, whereas
    // an arithmetic right shift would give -32.
    EXPECT_EQ( -31, rcg::nstohi( rcg::nltons( rcg::hdtonl( -1.99999 ) ) ) );
    // Widening loses nothing: 40 sixteenths become 40 * 4096 = 163840, and 163840 / 65536 is 2.5
    // again.
    EXPECT_EQ( 2.5, rcg::nltohd( rcg::nstonl( rcg::hdtons( 2.5 ) ) ) );
    // -2048 * 16 = -32768 is the lowest value of the short form, so this covers the sign at the
    // very edge of the range.
    EXPECT_EQ( -2048.0, rcg::nltohd( rcg::nstonl( rcg::hdtons( -2048.0 ) ) ) );

    // ties round to even
    EXPECT_EQ( 2, rcg::nstohi( rcg::hdtons( 2.5 / 16 ) ) );
    // Together with the check above this tells the rounding modes apart: half-up would turn 2.5
    // into 3, half-to-even gives 2, and both turn 3.5 into 4.
    EXPECT_EQ( 4, rcg::nstohi( rcg::hdtons( 3.5 / 16 ) ) );
    EXPECT_EQ( 0, rcg::nltohl( rcg::hdtonl( 0.5 / 65536 ) ) );
    EXPECT_EQ( 2, rcg::nltohl( rcg::hdtonl( 1.5 / 65536 ) ) );
}

// Out-of-range input must saturate. Converting such a double, or a NaN, straight to an integer
// type is undefined behaviour in C++, so the helpers have to settle these cases before the cast.
TEST( RcgRecordTest, ValuesBeyondTheFieldsAreClamped )
{
    const double nan = std::numeric_limits< double >::quiet_NaN();
    const double inf = std::numeric_limits< double >::infinity();

    EXPECT_EQ( std::numeric_limits< std::int32_t >::max(), rcg::nltohl( rcg::hdtonl( 1e10 ) ) );
    EXPECT_EQ( std::numeric_limits< std::int32_t >::min(), rcg::nltohl( rcg::hdtonl( -inf ) ) );
    // NaN has no nearest limit to clamp to and is stored as 0.
    EXPECT_EQ( 0, rcg::nltohl( rcg::hdtonl( nan ) ) );
    // 5000 * 16 = 80000, above the 16-bit maximum of 32767.
    EXPECT_EQ( 32767, rcg::nstohi( rcg::hdtons( 5000.0 ) ) );
    EXPECT_EQ( -32768, rcg::nstohi( rcg::hdtons( -inf ) ) );
    EXPECT_EQ( 0, rcg::nstohi( rcg::hdtons( nan ) ) );
    // 30000 fits the long form, but in sixteenths it is 480000, so here the clamp has to happen in
    // the narrowing step.
    EXPECT_EQ( 32767, rcg::nstohi( rcg::nltons( rcg::hdtonl( 30000.0 ) ) ) );
}

// Conversions read from and write to the two shared parameter sets, so both are put back to their
// defaults around every test. PlayerType objects built here depend on the server set as well.
class RcgConversionTest : public testing::Test {
protected:
    ServerParam & SP = ServerParam::instance();
    PlayerParam & PP = PlayerParam::instance();

    void SetUp() override
    {
        SP.setDefaultParam();
        PP.setDefaultParam();
    }
    void TearDown() override
    {
        SP.setDefaultParam();
        PP.setDefaultParam();
    }
};

TEST_F( RcgConversionTest, DefaultServerParamsRoundTrip )
{
    rcg::server_params_t rec;
    std::memset( &rec, 0, sizeof( rec ) );
    SP.convertTo( rec );

    // 14.02 * 65536 = 918814.72, which rounds to 918815 = 0x000e051f.
    EXPECT_EQ( ( Bytes{ 0x00, 0x0e, 0x05, 0x1f } ), bytes_of( rec.goal_width ) ); // 14.02
    EXPECT_EQ( 300, rcg::nstohi( rec.half_time ) );
    EXPECT_TRUE( rcg::nstohb( rec.use_offside ) );

    // change what the record carries, then restore it from the record
    SP.parse( "(server_param (stamina_max 1)(half_time 2)(dash_power_rate 0.01)"
              "(catchable_area_l 5)(use_offside 0)(keepaway_width 3)(port 7000))",
              9.4 );
    SP.convertFrom( rec );

    EXPECT_EQ( 4000.0, SP.staminaMax() );
    EXPECT_EQ( 300, SP.halfTime() );
    EXPECT_NEAR( 0.006, SP.dashPowerRate(), 1.0 / 65536 );
    // 0.006 * 65536 = 393.216 is stored as 393. Dividing by a power of two is exact in a double,
    // so the restored value can be compared with EXPECT_EQ although it is not quite 0.006.
    EXPECT_EQ( 393.0 / 65536, SP.dashPowerRate() );
    EXPECT_TRUE( SP.useOffside() );
    EXPECT_EQ( 20.0, SP.keepawayWidth() );
    // Restoring overwrites only what the record has a field for. The port keeps the 7000 parsed
    // above instead of going back to its default.
    EXPECT_EQ( 7000, SP.port() ); // not carried
    // The record has no field for this one. It must be computed again from the restored catch
    // lengths, or it would still reflect the length of 5 from the message.
    EXPECT_NEAR( 2.0615528, SP.catchableArea(), 1e-4 );
    // The expectation is built from the getters because the restored rate and decay are rounded;
    // with the unrounded defaults the result would be 1.0, and here it falls slightly short of
    // that.
    EXPECT_DOUBLE_EQ( 100.0 * SP.dashPowerRate() * SP.effortInit() / ( 1.0 - SP.playerDecay() ), SP.realSpeedMax() );
}

// The first conversion may round, but a record restored and converted again must give identical
// bytes, so repeated saving and loading cannot drift.
TEST_F( RcgConversionTest, ServerParamsRecordIsStable )
{
    const std::string msg = read_file( VESK_SOURCE_DIR "/tests/fixtures/server_param_full.txt" );
    SP.parse( msg.c_str(), 9.4 );
    // Parsed on top of the first message, whose other values stay, as the stamina maximum of 8000
    // further down shows. It adds a negative count, two flags that are on and a fraction.
    SP.parse( "(server_param (coach_w_referee 1)(synch_mode 1)(goalie_max_moves -3)"
              "(slowness_on_top_for_right_team 0.25))",
              9.4 );

    rcg::server_params_t first, second;
    // Padding and the unused block belong to the byte comparison below. Without zeroing they would
    // hold indeterminate bytes, and the two records could differ even with every field equal.
    std::memset( &first, 0, sizeof( first ) );
    std::memset( &second, 0, sizeof( second ) );
    SP.convertTo( first );

    // Clears the set between the conversions, so the second record can only match through what
    // convertFrom restored.
    SP.setDefaultParam();
    SP.convertFrom( first );
    SP.convertTo( second );

    EXPECT_EQ( bytes_of( first ), bytes_of( second ) );
    EXPECT_EQ( 8000.0, SP.staminaMax() );
    EXPECT_EQ( -3, SP.goalieMaxMoves() );
    EXPECT_TRUE( SP.coachWReferee() );
    EXPECT_TRUE( SP.synchMode() );
    // 0.25 is 16384 / 65536, so it survives without rounding and can be compared exactly.
    EXPECT_EQ( 0.25, SP.slownessOnTopForRightTeam() );
    // Rounding to the nearest step is off by at most half a step. 1.2 becomes 78643 / 65536, an
    // error of a fifth of a step.
    EXPECT_NEAR( 1.2, rcg::nltohd( first.catchable_area_l ), 0.5 / 65536 );
}

// The kickable area is both a field of the record and a sum that could be derived from the sizes
// and the margin. The value in the record must win.
TEST_F( RcgConversionTest, RecordKickableAreaIsKept )
{
    rcg::server_params_t rec;
    std::memset( &rec, 0, sizeof( rec ) );
    SP.convertTo( rec );
    // Written after convertTo, which would otherwise overwrite it. 3.0 is far from the default sum
    // of 0.3 + 0.7 + 0.085 = 1.085, so a recomputed area could not pass for it.
    rec.kickable_area = rcg::hdtonl( 3.0 );
    rec.control_radius_width = rcg::hdtonl( 0.5 );

    SP.convertFrom( rec );
    EXPECT_EQ( 3.0, SP.kickableArea() );
    EXPECT_EQ( 0.5, SP.controlRadiusWidth() );
}

TEST_F( RcgConversionTest, PlayerParamsRoundTrip )
{
    const std::string msg = read_file( VESK_SOURCE_DIR "/tests/fixtures/protocol-samples/player_param.txt" );
    PP.parse( msg.c_str(), 9.4 );

    rcg::player_params_t rec;
    std::memset( &rec, 0, sizeof( rec ) );
    PP.convertTo( rec );
    // The seed is a plain integer in a 4-byte field. Scaled by 65536 it would overflow, so it must
    // bypass the fixed-point helper that the other 4-byte fields use.
    EXPECT_EQ( ( Bytes{ 0x6b, 0x20, 0xb5, 0x5c } ), bytes_of( rec.random_seed ) ); // 1797305692, unscaled
    EXPECT_EQ( ( Bytes{ 0x00, 0x12 } ), bytes_of( rec.player_types ) );

    PP.setDefaultParam();
    PP.convertFrom( rec );
    EXPECT_EQ( 18, PP.playerTypes() );
    EXPECT_EQ( 1, PP.ptMax() );
    EXPECT_EQ( 1797305692, PP.randomSeed() );
    EXPECT_EQ( -6000.0, PP.newStaminaIncMaxDeltaFactor() );
    // Small values suffer most from the fixed point: -0.0012 * 65536 = -78.64 is stored as -79 and
    // comes back as about -0.001205.
    EXPECT_NEAR( -0.0012, PP.newDashPowerRateDeltaMin(), 1.0 / 65536 );
    EXPECT_NEAR( -0.004, PP.effortMinDeltaFactor(), 1.0 / 65536 );

    rcg::player_params_t again;
    std::memset( &again, 0, sizeof( again ) );
    PP.convertTo( again );
    // Converting the restored set gives the same bytes, including the two bytes of padding after
    // pt_max, which both records got from memset.
    EXPECT_EQ( bytes_of( rec ), bytes_of( again ) );
}

TEST_F( RcgConversionTest, PlayerTypeRoundTrip )
{
    // The values differ from each other and from the defaults, so a swapped or skipped field
    // cannot go unnoticed.
    const PlayerType t( SP, 5, 1.05, 43.5, 0.45, 6.5, 0.0061, 0.28, 0.75, 0.11, 35.0, 0.95, 0.55 );

    rcg::player_type_t rec;
    std::memset( &rec, 0, sizeof( rec ) );
    t.convertTo( rec );
    EXPECT_EQ( ( Bytes{ 0x00, 0x05 } ), bytes_of( rec.id ) );

    const PlayerType u( SP, rec );
    EXPECT_EQ( 5, u.id() );
    // Multiples of 1/65536 such as 43.5 return exactly; the values that do not are compared with a
    // tolerance below.
    EXPECT_EQ( 43.5, u.staminaIncMax() );
    EXPECT_EQ( 35.0, u.extraStamina() );
    const double got[] = { u.playerSpeedMax(), u.playerDecay(), u.inertiaMoment(), u.dashPowerRate(), u.playerSize(),
                           u.kickableMargin(), u.kickRand(),    u.effortMax(),     u.effortMin() };
    // Must list its values in the same order and number as the array above, since the loop pairs
    // them by index and takes its bound from this one.
    const double want[] = { 1.05, 0.45, 6.5, 0.0061, 0.28, 0.75, 0.11, 0.95, 0.55 };
    for ( std::size_t i = 0; i < std::size( want ); ++i )
    {
        EXPECT_NEAR( want[i], got[i], 0.5 / 65536 ) << i;
    }

    // the derived values follow the restored ones
    EXPECT_DOUBLE_EQ( u.playerSize() + u.kickableMargin() + SP.ballSize(), u.kickableArea() );
    // The table is not in the record, so the constructor taking a record has to build it just as
    // the others do.
    EXPECT_EQ( 50u, u.dashDistanceTable().size() );
}

} // namespace

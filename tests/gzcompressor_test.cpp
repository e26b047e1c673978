// zlib streams: every message a stream of its own, ending on a sync flush.

#include "support/trainer_fixture.h"

#include <vesk/compress/gzcompressor.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <zlib.h>

using namespace vesk;

namespace {

bool
ends_with_sync_flush( const std::string & s )
{
    // The size test comes first because size() - 4 would wrap around for a shorter string. The
    // explicit length 4 is needed since the literal begins with zero bytes, which would otherwise
    // end it at once.
    return s.size() >= 4 && s.compare( s.size() - 4, 4, std::string( "\0\0\xff\xff", 4 ) ) == 0;
}

} // namespace

TEST( GZCompressorTest, EveryMessageIsAStreamOfItsOwn )
{
    GZCompressor comp( 6 );
    const std::string first = "(see_global 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0))";
    const std::string second = "(hear referee 0 play_on)";

    std::string out1, out2;
    // The added 1 sends the terminating zero too, which is why the decoded text is compared with
    // first + '\0'. Z_BUF_ERROR is the expected result here: zlib gives it when a call can make no
    // further progress, and it is not fatal.
    EXPECT_EQ( Z_BUF_ERROR, comp.compress( first.c_str(), static_cast< int >( first.size() + 1 ), out1 ) );
    EXPECT_EQ( Z_BUF_ERROR, comp.compress( second.c_str(), static_cast< int >( second.size() + 1 ), out2 ) );
    for ( const std::string * out : { &out1, &out2 } )
    {
        // the zlib header of level 6 in front, a sync flush at the end
        ASSERT_GE( out->size(), 6u );
        EXPECT_EQ( 0x78, static_cast< unsigned char >( ( *out )[0] ) );
        EXPECT_EQ( 0x9c, static_cast< unsigned char >( ( *out )[1] ) );
        EXPECT_TRUE( ends_with_sync_flush( *out ) );
    }

    // in order, or each on its own: both decode
    GZDecompressor decomp;
    std::string text;
    EXPECT_EQ( Z_BUF_ERROR, decomp.decompress( out1.data(), static_cast< int >( out1.size() ), text ) );
    EXPECT_EQ( first + '\0', text );
    EXPECT_EQ( Z_BUF_ERROR, decomp.decompress( out2.data(), static_cast< int >( out2.size() ), text ) );
    EXPECT_EQ( second + '\0', text );
    GZDecompressor fresh;
    // This decoder has never seen the first message, so the second cannot refer back to it.
    EXPECT_EQ( Z_BUF_ERROR, fresh.decompress( out2.data(), static_cast< int >( out2.size() ), text ) );
    EXPECT_EQ( second + '\0', text );

    // a message framed as the simulator server frames it: a fresh deflate
    // stream per message, ended by a sync flush
    z_stream z;
    // Zeroed allocator fields tell deflateInit to use zlib's default memory functions.
    std::memset( &z, 0, sizeof( z ) );
    ASSERT_EQ( Z_OK, deflateInit( &z, 1 ) );
    const std::string think = std::string( "(think)" ) + '\0';
    unsigned char buf[256];
    z.next_in = reinterpret_cast< Bytef * >( const_cast< char * >( think.data() ) );
    z.avail_in = static_cast< uInt >( think.size() );
    z.next_out = buf;
    z.avail_out = sizeof( buf );
    // The stream is flushed but not finished, so no end marker or checksum follows. One call is
    // enough, as the few bytes of the message fit easily into buf.
    ASSERT_EQ( Z_OK, deflate( &z, Z_SYNC_FLUSH ) );
    // What remains of the space tells how much was written: 256 - avail_out bytes.
    const std::string framed( reinterpret_cast< char * >( buf ), sizeof( buf ) - z.avail_out );
    deflateEnd( &z );
    EXPECT_EQ( Z_BUF_ERROR, decomp.decompress( framed.data(), static_cast< int >( framed.size() ), text ) );
    EXPECT_EQ( think, text );
}

TEST( GZCompressorTest, BuffersGrowForIncompressibleData )
{
    GZCompressor comp( 9 );
    GZDecompressor decomp;
    std::string out, text;
    // A tiny message first, so that the large one below meets objects already used for little
    // data.
    comp.compress( "(a)", 4, out );
    decomp.decompress( out.data(), static_cast< int >( out.size() ), text );

    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng( 1 );
    std::string noise( 20000, '\0' );
    for ( char & c : noise ) c = static_cast< char >( rng() );
    EXPECT_EQ( Z_BUF_ERROR, comp.compress( noise.data(), static_cast< int >( noise.size() ), out ) );
    // Random bytes do not shrink, and the header and block framing come on top, so the output has
    // to outgrow the input.
    EXPECT_GT( out.size(), noise.size() );
    EXPECT_EQ( Z_BUF_ERROR, decomp.decompress( out.data(), static_cast< int >( out.size() ), text ) );
    EXPECT_EQ( noise, text );

    // and a highly compressible one inflates far beyond twice its size
    const std::string zeros( 100000, 'z' );
    comp.compress( zeros.data(), static_cast< int >( zeros.size() ), out );
    // 100000 bytes in under 2000 is a ratio above 50, so a buffer sized at a small multiple of the
    // input would not hold the decoded text.
    EXPECT_LT( out.size(), 2000u );
    decomp.decompress( out.data(), static_cast< int >( out.size() ), text );
    EXPECT_EQ( zeros, text );
}

TEST( GZCompressorTest, GarbageAndLevels )
{
    GZDecompressor decomp;
    // The old content makes it visible that a failed call empties the text.
    std::string text = "old";
    const std::string garbage = "this is not a zlib stream";
    // The first two bytes, 0x74 and 0x68, form 29800, which is not a multiple of 31 as a zlib
    // header must be. Decoding therefore fails at once with a real error, not with Z_BUF_ERROR.
    const int ret = decomp.decompress( garbage.data(), static_cast< int >( garbage.size() ), text );
    EXPECT_LT( ret, 0 );
    EXPECT_NE( Z_BUF_ERROR, ret );
    EXPECT_EQ( "", text );

    // the garbage spoils nothing after it
    GZCompressor sender( 3 );
    std::string bytes;
    sender.compress( "(think)", 8, bytes );
    EXPECT_EQ( Z_BUF_ERROR, decomp.decompress( bytes.data(), static_cast< int >( bytes.size() ), text ) );
    EXPECT_EQ( std::string( "(think)\0", 8 ), text );

    GZCompressor comp( 12 ); // taken as 9
    // zlib itself refuses levels above 9, so the value has to be limited before it is handed on;
    // Z_OK shows that.
    EXPECT_EQ( Z_OK, comp.setLevel( 12 ) );
    std::string out;
    EXPECT_EQ( Z_BUF_ERROR, comp.compress( "(x)", 4, out ) );
    EXPECT_FALSE( out.empty() );
}

typedef vesk_test::TrainerFixture CompressedTrafficTest;

TEST_F( CompressedTrafficTest, BothDirectionsAfterTheServerConfirms )
{
    startRegistered();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Compression takes effect with the server's confirmation. Only after it may the compressed
    // datagrams below be sent.
    feed( { "(ok compression 1)" } );
    EXPECT_EQ( 1, client.compressionLevel() );

    // the server now deflates every message, and so does the trainer
    GZCompressor server_out( 1 );
    GZDecompressor server_in;
    std::string bytes;
    for ( long cycle = 0; cycle < 3; ++cycle )
    {
        const std::string msg =
            "(see_global " + std::to_string( cycle ) + " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0))";
        server_out.compress( msg.c_str(), static_cast< int >( msg.size() + 1 ), bytes );
        server.sendBytes( trainer_port, bytes );
        server_out.compress( "(think)", 8, bytes );
        server.sendBytes( trainer_port, bytes );
        // Readable means that one datagram has arrived, perhaps not both. The short pause gives
        // the second one time, so that a single handleMessage() can find see_global and think
        // together.
        vesk_test::wait_readable( client.socket()->fd() );
        ::usleep( 2000 );
        trainer.handleMessage();

        vesk_test::Datagram d;
        // Each think is answered by one done, compressed as a stream that server_in can decode.
        ASSERT_TRUE( server.receive( &d ) );
        std::string text;
        EXPECT_EQ( Z_BUF_ERROR, server_in.decompress( d.bytes.data(), static_cast< int >( d.bytes.size() ), text ) );
        EXPECT_EQ( std::string( "(done)\0", 7 ), text );
    }
    // One action for each of the three cycles.
    EXPECT_EQ( 3u, trainer.M_actions.size() );
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

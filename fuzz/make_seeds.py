#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/.

Seeds are realistic server messages, configuration files, command lines
and compressed streams.  Run from anywhere; existing seed files of the same
name are overwritten, others are left alone (regression inputs live next
to the seeds as crash-*/regress-* files).
"""

import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SAMPLES = os.path.join(ROOT, 'tests', 'fixtures', 'protocol-samples')
FIXTURES = os.path.join(ROOT, 'tests', 'fixtures')

NEW = b'0'  # first byte: even selects protocol 9.4
OLD = b'1'  # odd selects protocol 6


def sample(name, base=SAMPLES):
    with open(os.path.join(base, name), 'rb') as f:
        return f.read().rstrip(b'\n')


def write(target, name, data):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


rnd = random.Random(20261215)


def see_global(cycle, new, teams=('Alpha', 'Beta'), n=11, extras=True):
    if new:
        head = b'(see_global %d ((g l) -52.5 0) ((g r) 52.5 0) ((b) %.2f %.2f %.3f %.3f)' % (
            cycle, rnd.uniform(-50, 50), rnd.uniform(-30, 30), rnd.uniform(-1, 1), rnd.uniform(-1, 1))
    else:
        head = b'(see_global %d ((goal l) -52.5 0) ((goal r) 52.5 0) ((ball) %.2f %.2f %.3f %.3f)' % (
            cycle, rnd.uniform(-50, 50), rnd.uniform(-30, 30), rnd.uniform(-1, 1), rnd.uniform(-1, 1))
    parts = [head]
    for t, team in enumerate(teams):
        for unum in range(1, n + 1):
            goalie = b' goalie' if unum == 1 else b''
            nums = b'%.2f %.2f %.3f %.3f %.0f %.0f' % (
                rnd.uniform(-52, 52) * (1 if t == 0 else -1), rnd.uniform(-34, 34),
                rnd.uniform(-0.5, 0.5), rnd.uniform(-0.5, 0.5),
                rnd.uniform(-180, 180), rnd.uniform(-90, 90))
            if new:
                tail = b''
                if extras and unum % 4 == 2:
                    tail += b' %.0f' % rnd.uniform(-180, 180)
                if extras and unum % 5 == 3:
                    tail += b' t'
                parts.append(b' ((p "%s" %d%s) %s%s)' % (team.encode(), unum, goalie[:2], nums, tail))
            else:
                parts.append(b' ((player %s %d%s) %s)' % (team.encode(), unum, goalie, nums))
    parts.append(b')')
    return b''.join(parts)


def main():
    server_param = sample('server_param.txt')
    player_param = sample('player_param.txt')
    player_type = sample('player_type.txt')
    see_empty = sample('see_global_no_players.txt')
    init_reply = sample('init_reply.txt')
    server_param_v7 = sample('server_param_v7.txt', FIXTURES)

    player_param_v7 = b'(player_param 18 1 3 0 0 0 -0.1 0.1 25 0 0 -100 -0.1 0.1 1 0 50 -0.004 -0.004)'
    player_types_v7 = [b'(player_type %d %.3f %.1f %.3f %.1f %.4f %.2f %.3f %.2f %.1f %.3f %.3f)' % (
        i, 1.05, 45.0, 0.4 + i * 0.02, 5.0 + i, 0.006, 0.3, 0.7 + i * 0.02, 0.1, 50.0 + i * 10,
        1.0 - i * 0.004, 0.6 - i * 0.004) for i in range(7)]
    player_types_v8 = [player_type] + [
        (b'(player_type (id %d)(player_speed_max 1.05)(stamina_inc_max %.2f)(player_decay %.4f)'
         b'(inertia_moment %.3f)(dash_power_rate 0.006)(player_size 0.3)(kickable_margin %.4f)'
         b'(kick_rand %.4f)(extra_stamina %.2f)(effort_max %.4f)(effort_min %.4f)'
         b'(kick_power_rate 0.027)(foul_detect_probability 0.5)(catchable_area_l_stretch 1.05))') % (
            i, 45.0 - i * 2.5, 0.4 + i * 0.015, 5.0 + i * 0.7, 0.7 + i * 0.01, 0.1 + i * 0.01,
            50.0 + i * 8, 1.0 - i * 0.003, 0.6 - i * 0.003) for i in range(1, 7)]

    # --- trainer_dispatch: first byte = version, then NUL-separated messages
    referee = [b'(hear %d referee %s)' % (c, m) for c, m in [
        (0, b'before_kick_off'), (0, b'kick_off_l'), (1, b'play_on'), (40, b'goal_l_1'),
        (41, b'kick_off_r'), (90, b'free_kick_r'), (90, b'goalie_catch_ball_l'),
        (120, b'corner_kick_l'), (300, b'half_time'), (6000, b'time_over')]]
    d = 'trainer_dispatch'
    write(d, 'init_and_params', NEW + b'\0'.join(
        [init_reply, server_param, player_param] + player_types_v8 + [b'(ok eye on)']))
    write(d, 'init_and_params_v6', OLD + b'\0'.join(
        [init_reply, server_param_v7, player_param_v7] + player_types_v7))
    write(d, 'match', NEW + b'\0'.join(
        [init_reply, b'(ok team_names (team l Alpha) (team r Beta))', see_empty,
         see_global(0, True), referee[0], see_global(0, True), referee[1], referee[2],
         see_global(1, True), see_global(2, True), referee[3], see_global(40, True),
         b'(ok change_player_type Alpha 3 5)', b'(change_player_type 4 2)', b'(think)',
         see_global(41, True), referee[9]]))
    write(d, 'match_v6', OLD + b'\0'.join(
        [init_reply, see_global(0, False), referee[0], see_global(0, False), referee[2],
         see_global(1, False), b'(hear 2 (p "Beta" 3) 10 hello)', b'(hear referee 3 offside_r)',
         see_global(3, False), referee[8]]))
    write(d, 'replies', NEW + b'\0'.join(
        [b'(ok look 12 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0))', b'(ok check_ball 12 in_field)',
         b'(ok eye on)', b'(ok ear off)', b'(ok move)', b'(ok change_mode)', b'(ok recover)',
         b'(ok start)', b'(ok say)', b'(ok compression 1)', b'(ok compression 0)',
         b'(ok team_names (team l Alpha))', b'(error illegal_command_form)',
         b'(error unknown_command)', b'(warning no_such_player)', b'(warning no_team_found)',
         b'(score 3000 1 2)', b'(think)']))
    write(d, 'init_failures', NEW + b'\0'.join(
        [b'(init error)', b'(reconnect 3)', b'(init no_more_team_or_player_or_goalie)']))
    write(d, 'referee_all', NEW + b'\0'.join(referee + [
        b'(hear 10 (referee) play_on)', b'(hear referee 11 drop_ball)', b'(hear 12 coach "hi")',
        b'(hear 13 online_coach_left (freeform "x"))']))
    write(d, 'synch', NEW + b'\0'.join(
        [b'(server_param (synch_mode 1)(slow_down_factor 2))', see_global(5, True), b'(think)',
         see_global(6, True), b'(think)']))

    # what the real server sent a trainer of protocol 9.4 and 6
    real = os.path.join(FIXTURES, 'rcssserver19')
    real_v94 = sample('trainer_v9.4.txt', real).split(b'\n')
    real_v6 = sample('trainer_v6.txt', real).split(b'\n')
    write(d, 'rcssserver19_v9.4', NEW + b'\0'.join(real_v94))
    write(d, 'rcssserver19_v6', OLD + b'\0'.join(real_v6))
    write(d, 'referee_current', NEW + b'\0'.join([b'(hear referee %d %s)' % (c, m) for c, m in [
        (0, b'play_on'), (5, b'foul_charge_l'), (5, b'yellow_card_l_5'), (5, b'red_card_l_5'),
        (6, b'free_kick_r'), (9, b'illegal_defense_r'), (12, b'foul_push_r'), (12, b'first_half_over'),
        (13, b'pause'), (14, b'human_judge'), (15, b'penalty_kick_l'), (16, b'training Keepaway 1'),
        (17, b'no_such_mode'), (18, b'red_card_r_12')]]))

    # --- see_global: first byte = version, then NUL-separated messages
    d = 'see_global'
    write(d, 'full_v7', NEW + see_global(100, True))
    write(d, 'full_v6', OLD + see_global(100, False))
    write(d, 'two_cycles_v7', NEW + see_global(1, True) + b'\0' + see_global(2, True, n=10))
    write(d, 'two_cycles_v6', OLD + see_global(1, False) + b'\0' + see_global(2, False, n=9))
    write(d, 'empty_v7', NEW + see_empty)
    write(d, 'ok_look_v7', NEW + b'(ok look 12 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 1 2 0.5 0) '
          b'((p "Alpha" 1 g) -50 0 0 0 0 0) ((p "Beta" 9) 0.5 1.9 0 0 90 0 45 t))')
    write(d, 'one_team_v7', NEW + see_global(7, True, teams=('Solo',), n=5))
    real_see_v6 = [m for m in real_v6 if m.startswith(b'(see ')]
    write(d, 'rcssserver19_see_v6', OLD + b'\0'.join(real_see_v6[-3:]))
    write(d, 'kickable_v7', NEW + b'(see_global 3 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0) '
          b'((p "A" 10) 0.5 0.2 0 0 0 0) ((p "B" 2) 52.6 0 0 0 180 -90 t))')

    # --- sim_param: first byte: bit 0 version (0 named, 1 positional), bit 1 record
    d = 'sim_param'
    write(d, 'server_named', b'0' + server_param)
    write(d, 'server_named_full', b'0' + sample('server_param_full.txt', FIXTURES))
    write(d, 'server_positional', b'1' + server_param_v7)
    write(d, 'server_named_short', b'0(server_param (goal_width 14.02)(half_time 300)(synch_mode 1)'
          b'(landmark_file "~/.rcssserver-landmark.xml")(player_decay 1))')
    write(d, 'player_named', b'2' + player_param)
    write(d, 'player_positional', b'3' + player_param_v7)

    # --- player_type: first byte = version, then NUL-separated messages
    d = 'player_type'
    write(d, 'one_named', NEW + player_type)
    write(d, 'seven_named', NEW + b'\0'.join(player_types_v8))
    write(d, 'seven_positional', OLD + b'\0'.join(player_types_v7))
    write(d, 'eight_named', NEW + b'\0'.join(player_types_v8 + [player_types_v8[2].replace(b'(id 2)', b'(id 9)')]))
    real_types = [m for m in real_v94 if m.startswith(b'(player_param ') or m.startswith(b'(player_type ')]
    write(d, 'rcssserver19_eighteen_named', NEW + b'\0'.join(real_types))
    write(d, 'odd_values', NEW + b'(player_type (id 3)(player_decay 1)(dash_power_rate 0)'
          b'(player_speed_max 0)(effort_max 0))')

    # --- rcss_param_parser: one named message
    d = 'rcss_param_parser'
    write(d, 'server_param', server_param)
    write(d, 'player_param', player_param)
    write(d, 'player_type', player_type)
    write(d, 'kinds', b'(server_param (half_time 300)(goal_width 14.02)(synch_mode true)(coach 1)'
          b'(landmark_file "~/.rcssserver-landmark.xml"))')
    write(d, 'quoted', b'(server_param (landmark_file "a b (c) \\"d\\"")(half_time -1))')

    # --- game_mode: NUL-separated referee texts
    d = 'game_mode'
    modes = [b'before_kick_off', b'kick_off_l', b'play_on', b'goal_l_1', b'kick_off_r', b'free_kick_l',
             b'goalie_catch_ball_r', b'free_kick_r', b'foul_l', b'corner_kick_r', b'half_time',
             b'time_extended', b'penalty_setup_l', b'penalty_ready_l', b'penalty_taken_l',
             b'penalty_score_l', b'penalty_miss_r', b'penalty_winner_l', b'time_over']
    write(d, 'match', b'\0'.join(modes))
    write(d, 'goals', b'\0'.join([b'goal_l_1', b'goal_r_2', b'goal_l', b'goal_r_-5', b'goal_l_99999999999']))
    write(d, 'stopped', b'\0'.join([b'free_kick_l', b'goalie_catch_ball_l', b'\x01free_kick_l', b'play_on']))
    write(d, 'unknown', b'\0'.join([b'no_such_mode', b'', b'kick_off', b'offside_l', b'back_pass_r']))
    write(d, 'current_server', b'\0'.join([
        b'foul_charge_l', b'foul_push_r', b'foul_multiple_attack_l', b'foul_ballout_r', b'illegal_defense_l',
        b'illegal_defense_r', b'first_half_over', b'pause', b'human_judge', b'penalty_kick_r',
        b'yellow_card_l_5', b'red_card_r_11', b'training Keepaway 1']))

    # --- conf_file: the file content
    d = 'conf_file'
    write(d, 'plain', b'team_name Alpha\nversion 9.4\nhost localhost\nport 6001\n')
    write(d, 'delimiters', b'# comment\n; comment\n// comment\n\nteam_name: Beta\nport=6011\n'
          b'server_wait_seconds = 10\nuse_eye: true\nuse_ear=off\n')
    write(d, 'unknown', b'no_such_option 1\nversion\nport abc\n  host   example.org  \n')
    write(d, 'crlf', b'team_name Alpha\r\nversion 6\r\n')

    # --- cmd_line: arguments separated by NUL or newline
    d = 'cmd_line'
    write(d, 'long', b'--team_name\nAlpha\n--version\n9.4\n--host\nlocalhost\n--port\n6001')
    write(d, 'short', b'-t\nBeta\n-v\n6\n-h\nexample.org')
    write(d, 'help', b'--help')
    write(d, 'config', b'--trainer-config\ntrainer.conf\n--use_eye\noff\nextra\n--use_ear')
    write(d, 'mixed', b'positional\x00--server_wait_seconds\x0010\x00-x\x00--\x00--port')

    # --- gz_decompress: datagrams, each a zlib stream of its own ended by a
    # sync flush (the server's framing), each with a 2-byte length
    d = 'gz_decompress'

    def stream(messages, level=6):
        out = b''
        for m in messages:
            c = zlib.compressobj(level)
            z = c.compress(m + b'\0') + c.flush(zlib.Z_SYNC_FLUSH)
            out += struct.pack('<H', len(z)) + z
        return out

    write(d, 'one', stream([see_empty]))
    write(d, 'match', stream([init_reply, see_global(0, True), referee[0], see_global(1, True)]))
    write(d, 'params', stream([server_param, player_param, player_type], level=9))
    write(d, 'level1', stream([b'(ok eye on)', b'(ok compression 1)'], level=1))
    c = zlib.compressobj(6)
    z = c.compress(b'(think)\0') + c.flush(zlib.Z_FINISH)
    write(d, 'finished', struct.pack('<H', len(z)) + z + struct.pack('<H', 3) + b'abc')

    player_seeds()
    view_seeds()
    episode_file_seeds()


def view_seeds():
    """player_view: first byte = the player's team (even MORVEL, odd RIVALS), then NUL-separated see messages."""
    d = 'player_view'
    captures = os.path.join(FIXTURES, 'rcssserver19')
    sees = []
    for name in ('player_left.txt', 'player_right_goalie.txt'):
        with open(os.path.join(captures, name), 'rb') as f:
            sees += [line.rstrip(b'\n') for line in f if line.startswith(b'(see ')]
    write(d, 'rcssserver19_left', b'\x00' + b'\0'.join(sees[:3]))
    write(d, 'rcssserver19_right', b'\x01' + b'\0'.join(sees[-3:]))
    write(d, 'objects', b'\x00' + b'\0'.join([
        b'(see 12 ((f c) 10.5 -3) ((b) 12.2 5 0.1 0.3) ((p "MORVEL" 2) 5.5 10 0 0 90 0) '
        b'((p "RIVALS" 1 goalie) 20 -4) ((p "RIVALS") 30 12) ((p) 50 3) ((l b) 40 -70))',
        b'(see 3 ((B) 1.2 30) ((P) 0.8 -90))', b'(see 7 ((ball) 3 -1) ((player MORVEL 4) 2 2))',
        b'(see 9 ((b) 12', b'(see x ((b) 1 2))', b'(see 5 ((p "MORVEL" 99) 3 4) ((b) inf 2))']))


def player_seeds():
    """player_dispatch: first byte = version (modulo 4: 19, 14, 8, 5), then NUL-separated messages."""
    d = 'player_dispatch'
    captures = os.path.join(FIXTURES, 'rcssserver19')

    def lines(name):
        with open(os.path.join(captures, name), 'rb') as f:
            return [l for l in f.read().split(b'\n') if l]

    v19, v14, v8, v5 = b'\x00', b'\x01', b'\x02', b'\x03'
    write(d, 'rcssserver19_left', v19 + b'\0'.join(lines('player_left.txt')))
    write(d, 'rcssserver19_right_goalie', v19 + b'\0'.join(lines('player_right_goalie.txt')))
    write(d, 'refusals', v19 + b'\0'.join(lines('player_refused.txt')))
    write(d, 'fullstate_v14', v14 + b'\0'.join([
        b'(init l 1 before_kick_off)',
        b'(fullstate 12 (pmode kick_off_r) (vmode low wide) (count 1 2 3 4 5 6 7 8)'
        b' (arm (movable 0) (expires 0) (target 0 0) (count 0)) (score 1 3) ((b) 1.5 -2 0.25 0)'
        b' ((p l 1 g 4) -50 0 0 0 10 -20 (stamina 4000 0.9 1 130000) t y)'
        b' ((p r 7 3) 20.5 -3 0.1 0 180 0 5.5 1.5707963267948966 (stamina 3500.5 1 0.8 120000) k))',
        b'(think)']))
    write(d, 'fullstate_v8', v8 + b'\0'.join([
        b'(init r 7 play_on)',
        b'(fullstate 12 (pmode goalie_catch_ball_l) (vmode high normal) (count 1 2 3 4 5 6 7 8)'
        b' (arm (movable 0) (expires 0) (target 0 0) (count 0)) (score 0 0) ((b) 1.5 -2 0.25 0)'
        b' ((p l 1 g) -50 0 0 0 10 -20 (stamina 4000 0.9 1)) ((p r 7 3) 20.5 -3 0.1 0 180 0 (stamina 3500.5 1 0.8)))']))
    write(d, 'fullstate_v5', v5 + b'\0'.join([
        b'(init l 2 before_kick_off)',
        b'(fullstate 3 (pmode play_on) (vmode high normal) (score 2 0) (ball 1.5 2 0.1 -0.2)'
        b' (l_1 -50 0 0 0 0 0 4000 1 1) (l_2 10.25 -3 0 0.5 -90 45 3999 0.9 0.95))']))
    write(d, 'hear_and_replies', v19 + b'\0'.join([
        b'(init l 3 play_on)', b'(ok synch_see)', b'(think)', b'(hear 5 referee goal_l_1)',
        b'(hear 6 -30 our 4 "pass (7)")', b'(hear 7 referee yellow_card_r_2)', b'(change_player_type 3 7)',
        b'(warning moving_to_opponent_field)', b'(error illegal_command_form)', b'(score 8 1 0)',
        b'(hear 6000 referee time_over)']))


def episode_file_seeds():
    """episode_files: first byte '0' CSV results, '1' JSON Lines results, '2' trajectories; then the file."""
    d = 'episode_files'
    head = b'#drill,penalty\n#outcomes,goal,saved,wide,time_out\n'
    columns = (b'index,start_cycle,end_cycle,cycles,outcome,side,unum,ball_start_x,ball_start_y,'
               b'ball_end_x,ball_end_y,unobserved,ball_out_x,ball_out_y')
    write(d, 'csv_run', b'0' + head + columns + b',keeper_y,taker_angle\n'
          b'1,0,30,30,time_out,,,41.5,0,41.5,0,0,,,-0.24893400468863547,29.8310884879902\n'
          b'2,30,47,17,goal,l,1,41.5,0,52.9,1.2,2,52.5,1.18,0.6609734678640962,25.95344167202711\n'
          b'3,47,60,13,wide,l,1,41.5,0,53.1,-9.4,0,52.5,-9.3,nan,-inf\n')
    write(d, 'csv_merged', b'0' + head + b'#run,1,game_log,runs/pair_1/game.rcg\n#run,2,game_log,a "b",c.rcg\n'
          b'run,' + columns + b',keeper_y\n'
          b'1,1,0,30,30,time_out,,,41.5,0,41.5,0,0,,,-0.2\n'
          b'2,1,92,110,18,"saved, at last",r,1,41.5,0,50.1,0.3,0,,,0.1\n')
    write(d, 'csv_old', b'0' + b'index,start_cycle,end_cycle,cycles,outcome,side,unum,ball_start_x,ball_start_y,'
          b'ball_end_x,ball_end_y,dist\n1,0,12,12,reached,l,1,0,0,20,0.5,20\n')
    json_head = b'{"drill":"penalty","outcomes":["goal","saved","wide","time_out"],"game_log":"game.rcg"}\n'
    write(d, 'jsonl_run', b'1' + json_head +
          b'{"index":1,"start_cycle":92,"end_cycle":122,"cycles":30,"outcome":"time_out","side":null,'
          b'"unum":null,"ball_start_x":41.5,"ball_start_y":0,"ball_end_x":36,"ball_end_y":-20.16,"unobserved":0,'
          b'"ball_out_x":null,"ball_out_y":null,"values":{"keeper_y":-0.1920152921229601,"taker_angle":null}}\n'
          b'{"index":2,"start_cycle":122,"end_cycle":140,"cycles":18,"outcome":"go\\u00e9l \\"x\\"","side":"l",'
          b'"unum":1,"ball_start_x":41.5,"ball_start_y":0,"ball_end_x":52.6,"ball_end_y":2.5e-3,"unobserved":1,'
          b'"ball_out_x":52.5,"ball_out_y":0.0025,"values":{}}\n')
    write(d, 'jsonl_merged', b'1' + b'{"drill":"penalty","outcomes":["goal"],"runs":[{"run":1,"game_log":"a.rcg"},'
          b'{"run":2,"game_log":"b.rcg"}]}\n'
          b'{"run":2,"index":1,"start_cycle":0,"end_cycle":3,"cycles":3,"outcome":"goal","side":"r","unum":11,'
          b'"ball_start_x":-41.5,"ball_start_y":0,"ball_end_x":-53,"ball_end_y":0,"unobserved":0,'
          b'"values":{"d":1e300,"e":-0.0}}\n')
    traj_head = b'{"drill":"penalty","trajectory_format":1,"max_cycles":40}\n'
    write(d, 'trajectories', b'2' + traj_head +
          b'{"index":1,"start_cycle":0,"end_cycle":3,"outcome":"time_out","every":1,"cycles":[1,2,3],'
          b'"ball":[[41.5,0],[41.5,0],[41.6,0.01]],"players":[{"side":"l","unum":1,"goalie":false,'
          b'"pos":[[40.8928,-0.3482],null,[40.9,-0.35]]},{"side":"r","unum":1,"goalie":true,'
          b'"pos":[[50,0],[50,0.1],[50,0.2]]}],"unobserved":[],"ball_out":null,"out_cycle":null}\n'
          b'{"run":2,"index":2,"start_cycle":3,"end_cycle":9,"outcome":"goal","every":2,"cycles":[3,5,9],'
          b'"ball":[[41.5,0],[47,0.5],[53,1]],"players":[],"unobserved":[[6,8]],"ball_out":[52.5,0.95],'
          b'"out_cycle":9}\n')


if __name__ == '__main__':
    main()

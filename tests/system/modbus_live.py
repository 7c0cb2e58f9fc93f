#!/usr/bin/python3
"""The Modbus TCP link of the real program, with Debian's pymodbus and mbpoll
as clients, on loopback ports that were free a moment before.

  modbus_live.py headless KORVIDAZ   every register and coil against the state
                                     file and the screen, every exception, a
                                     silent client, a ninth client, mbpoll
  modbus_live.py links KORVIDAZ      at 1000 passes a second: keepalive, the
                                     idle limit, function bytes from 0x80, a
                                     read of nothing, requests sent with the
                                     connection's end
  modbus_live.py window KORVIDAZ     (under a display) a PI controller in
                                     Python brings the level to its setpoint;
                                     eight clients of a thousand requests each
                                     while the loop keeps its pass rate
  modbus_live.py bench KORVIDAZ      requests per second and p99 with eight
                                     libmodbus clients at 33.3, 400 and 1000
                                     passes a second, beside a bare libmodbus
                                     server, and the pass rate under that load
"""

import json
import logging
import multiprocessing
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from pymodbus.client import ModbusTcpClient
from pymodbus.exceptions import ConnectionException
from pymodbus.mei_message import ReadDeviceInformationRequest
from pymodbus.other_message import ReportSlaveIdRequest
from pymodbus.pdu import ExceptionResponse

# Its retries before the program listens are no errors here.
logging.getLogger("pymodbus").setLevel(logging.CRITICAL)

# From the title to the running main loop on the process screen (the NOBODY
# project created in the start directory); both screen heights' OK.
TO_PROCESS = ("clock 09:05\nwait 2\nclick 320 200\nwait 2\nkey enter\nwait 2\n"
              "click 289 259\nclick 289 194\nwait 2\n")


def menu(entry):
    return f"click {4 + 79 * (entry - 1) + 37} 18\nwait 2\n"


CONTROLLER, SYSTEM, STATUS, GRAPH = 2, 5, 7, 8
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAIL:", what, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port, deadline=20.0):
    """A client, once the program listens."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        c = ModbusTcpClient("127.0.0.1", port=port, timeout=3, retries=0)
        if c.connect():
            return c
        time.sleep(0.05)
    raise RuntimeError(f"nothing listens on port {port}")


def code_of(response):
    """0 for an answer, the exception code for an exception response."""
    return response.exception_code if isinstance(response, ExceptionResponse) else 0


def floats(words):
    return [struct.unpack(">f", struct.pack(">HH", words[i], words[i + 1]))[0]
            for i in range(0, len(words), 2)]


def pair(value):
    return list(struct.unpack(">HH", struct.pack(">f", value)))


def signed(word):
    return word - 65536 if word >= 32768 else word


class TooShort(Exception):
    pass


def read_request(transaction, function, address, count):
    return struct.pack(">HHHBBHH", transaction, 0, 6, 1, function, address, count)


def read_reply(transaction, function, words):
    return struct.pack(f">HHHBBB{len(words)}H", transaction, 0, 3 + 2 * len(words), 1, function,
                       2 * len(words), *words)


def answers_read(got, transaction, function, count):
    """Whether got is the answer to a read of count registers."""
    return len(got) == 9 + 2 * count and got[:9] == read_reply(transaction, function,
                                                                [0] * count)[:9]


def exception_reply(transaction, function, code):
    return struct.pack(">HHHBBB", transaction, 0, 3, 1, function, code)


def receive_reply(sock, timeout=5.0):
    """One Modbus TCP reply, or what came before the server closed (b"")."""
    sock.settimeout(timeout)
    got = b""
    try:
        while len(got) < 6 or len(got) < 6 + struct.unpack(">H", got[4:6])[0]:
            more = sock.recv(300)
            if not more:
                break
            got += more
    except OSError as e:
        return f"{e}".encode()
    return got


def exchange(sock, frame):
    sock.sendall(frame)
    return receive_reply(sock)


def wait_for_writes(client, deadline=30.0):
    """Until the main loop runs: writes are busy (06) before it."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if code_of(client.write_coil(0, False)) == 0:
            return
        time.sleep(0.02)
    raise RuntimeError("writes stayed refused")


# The script's mark that its clicks are over: a setpoint no test writes.
SETUP_DONE_SETPOINT = 43.21


def wait_for_setup(client, deadline=30.0):
    """Until the script has opened its panels: the main loop already runs
    while it clicks the menu, and each menu command refuses writes (06)
    until its click is released."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        r = client.read_holding_registers(0, 1)
        if not r.isError() and r.registers[0] == round(SETUP_DONE_SETPOINT * 100):
            wait_for_writes(client)
            return
        time.sleep(0.02)
    raise RuntimeError("the script never finished its clicks")


INPUTS = ["TankLevel", "GaugeOutput", "ControlError", "ControllerOutput", "InflowRate",
          "OutflowRate", "ValvePosition", "OutletValveOpening", "InletValveOpening", "Setpoint"]
# name, scale, value written as a word, value written as a float
HOLDING = [("Setpoint", 100, 61.25, 62.5), ("ManualOutput", 100, 30.0, 31.5),
           ("ControllerBias", 100, 12.34, 20.1), ("XpValue", 10, 250.5, 251.3),
           ("ResetTime", 100, 150.0, 120.7), ("RateTime", 100, 2.5, 3.25),
           ("OutletValveOpening", 100, 42.0, 43.3), ("InletValveOpening", 100, 80.0, 81.0)]
COILS = ["Running", "AutoMode", "RecordingOn"]


# Headless with --modbus is paced; well above the window's rates, so that
# the runs stay short and the plant settles in a moment.
HEADLESS_RATE = 5000


def headless_run(binary, port, seconds, work):
    """Runs the program headless with the faceplate and the status panel
    open: `seconds` in the main loop, the state and a shot, then the
    system panel (modal) for a third as long. work(client) runs meanwhile;
    returns (its result, the state, the directory), or None when the program
    ran out of ticks before work was done."""
    d = tempfile.mkdtemp(prefix="korvidaz-modbus-")
    ticks = round(seconds * HEADLESS_RATE)
    script = (TO_PROCESS + menu(CONTROLLER) + menu(STATUS) +
              f"set Setpoint {SETUP_DONE_SETPOINT}\nwait {ticks}\n"
              "state live.json\nshot live.png\n" + menu(SYSTEM) + f"wait {ticks // 3}\n"
              "state modal.json\n")
    with open(os.path.join(d, "s.kzs"), "w") as f:
        f.write(script)
    proc = subprocess.Popen([binary, "--headless", "--script", "s.kzs", "--modbus",
                             f"127.0.0.1:{port}", "--pass-rate", str(HEADLESS_RATE)], cwd=d,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    result = None
    try:
        client = connect(port)
        result = work(client)
        client.close()
    except (TooShort, ConnectionException, OSError) as e:
        print("the run was over before the client, once more with more ticks:", e, flush=True)
    err = proc.communicate(timeout=600)[1]
    if proc.returncode != 0 or result is None:
        print("exit", proc.returncode, err, flush=True)
        shutil.rmtree(d, ignore_errors=True)
        return None
    with open(os.path.join(d, "live.json")) as f:
        state = json.load(f)
    return result, state, d


def registers_work(port):
    def work(c):
        wait_for_setup(c)
        out = {"codes": {}}
        # Every coil on, read back, off again. With both hand valves shut no
        # water moves meanwhile, so that the flows stand as a fresh start has
        # them.
        c.write_registers(6, [0, 0])
        out["coils_on"] = [code_of(c.write_coil(i, True)) for i in range(3)]
        out["coils_read_on"] = c.read_coils(0, 3).bits[:3]
        # Headless passes are fast: a loaded machine's round trip can let the
        # whole tape run through, which ends the recording by itself.
        out["tape_full_on"] = c.read_discrete_inputs(0, 1).bits[0]
        # Several coils in one request, bit 0 of the first byte first: an
        # order reversed within the byte or over the count reads otherwise.
        out["coils_pattern"] = code_of(c.write_coils(0, [True, True, False]))
        out["coils_read_pattern"] = c.read_coils(0, 3).bits[:3]
        out["coils_off"] = code_of(c.write_coils(0, [False, False, False]))
        out["coils_read_off"] = c.read_coils(0, 3).bits[:3]
        c.write_coil(1, True)
        out_in_auto = code_of(c.write_register(1, 5000))
        c.write_coil(1, False)
        # Every holding register, first as a word, then as a float pair.
        for i, (name, scale, word_value, _) in enumerate(HOLDING):
            out["codes"][f"word {name}"] = code_of(c.write_register(i, round(word_value * scale)))
        words = c.read_holding_registers(0, 8).registers
        out["words"] = words
        regs = []
        for _, _, _, float_value in HOLDING:
            regs += pair(float_value)
        out["codes"]["floats"] = code_of(c.write_registers(100, regs))
        out["holding_floats"] = floats(c.read_holding_registers(100, 16).registers)
        out["holding_words"] = c.read_holding_registers(0, 8).registers
        out["end_of_tape"] = c.read_discrete_inputs(0, 1).bits[0]
        # The exceptions, each changing nothing.
        out["exceptions"] = {
            "01 report server id": code_of(c.execute(ReportSlaveIdRequest())),
            "01 read device information": code_of(c.execute(ReadDeviceInformationRequest())),
            "02 input register 11": code_of(c.read_input_registers(11, 1)),
            "02 holding register 8": code_of(c.write_register(8, 1)),
            "02 coil 3": code_of(c.write_coil(3, True)),
            "02 half a float": code_of(c.write_register(100, 0x4248)),
            "03 setpoint 100.01": code_of(c.write_register(0, 10001)),
            "03 Xp 0.9": code_of(c.write_register(3, 9)),
            "03 NaN": code_of(c.write_registers(100, pair(float("nan")))),
            "03 OUT in AUTO": out_in_auto,
        }
        # Silent clients, one that stops halfway through a request and a
        # ninth take nothing from this one; the ninth takes the slot of the
        # one silent longest.
        silent = []
        for _ in range(7):
            silent.append(socket.create_connection(("127.0.0.1", port)))
            time.sleep(0.01)
        silent[0].sendall(bytes([0, 1, 0, 0, 0, 6, 1, 4]))  # half a request
        c.read_input_registers(0, 1)  # this one is not silent
        time.sleep(0.3)
        ninth = socket.create_connection(("127.0.0.1", port))
        out["ninth"] = exchange(ninth, read_request(1, 4, 0, 1))
        ninth.close()
        silent[1].settimeout(5)
        try:
            out["silent longest"] = silent[1].recv(1)  # closed: b""
        except OSError as e:
            out["silent longest"] = str(e)
        t = time.monotonic()
        for _ in range(200):
            c.read_input_registers(0, 11)
        out["reads_beside_silent_s"] = time.monotonic() - t
        for s in silent:
            s.close()
        time.sleep(0.5)  # the controller output and the gauge settle
        out["inputs"] = c.read_input_registers(0, 11).registers
        out["input_floats"] = floats(c.read_input_registers(100, 22).registers)
        if code_of(c.write_coil(0, False)) != 0:
            raise TooShort("the main loop's ticks ran out")
        mb = subprocess.run(["mbpoll", "-m", "tcp", "-a", "1", "-t", "3", "-r", "1", "-c", "1",
                             "-1", "-p", str(port), "127.0.0.1"], capture_output=True, text=True,
                            timeout=30)
        out["mbpoll"] = (mb.returncode, mb.stdout)
        out["inputs_after_mbpoll"] = c.read_input_registers(0, 1).registers
        # The setpoint as a float pair: high word first, which mbpoll reads
        # with -B only.
        mb = subprocess.run(["mbpoll", "-m", "tcp", "-a", "1", "-t", "4:float", "-B", "-r", "101",
                             "-c", "1", "-1", "-p", str(port), "127.0.0.1"], capture_output=True,
                            text=True, timeout=30)
        out["mbpoll float"] = (mb.returncode, mb.stdout)
        # Then the system panel: reads answered, writes busy.
        end = time.monotonic() + 60
        while time.monotonic() < end and code_of(c.write_coil(0, False)) == 0:
            time.sleep(0.01)
        out["modal"] = {"write register": code_of(c.write_register(0, 5000)),
                        "write coils": code_of(c.write_coils(0, [True])),
                        "read": code_of(c.read_input_registers(0, 11)),
                        "setpoint": c.read_holding_registers(0, 1).registers[0]}
        return out
    return work


def headless(binary):
    seconds = 8
    for _ in range(4):
        port = free_port()
        run = headless_run(binary, port, seconds, registers_work(port))
        if run is not None:
            break
        seconds *= 3
    else:
        check(False, "the headless run never lasted long enough for the client")
        return
    out, state, d = run
    codes = out["codes"]
    check(all(v == 0 for v in codes.values()), f"writes answered: {codes}")
    for i, (name, scale, word_value, float_value) in enumerate(HOLDING):
        check(out["words"][i] == round(word_value * scale), f"{name} word read back")
        check(abs(out["holding_floats"][i] - float_value) < 1e-4, f"{name} float read back")
        check(out["holding_words"][i] == round(float_value * scale), f"{name} as a word")
        check(state[name] == float_value, f"{name} in the state file: {state[name]}")
    read_on = out["coils_read_on"]
    check(out["coils_on"] == [0, 0, 0] and read_on[:2] == [True] * 2 and
          (read_on[2] or out["tape_full_on"]),
          f"coils on: codes {out['coils_on']}, read {read_on}, tape full {out['tape_full_on']}")
    check(out["coils_pattern"] == 0 and out["coils_read_pattern"] == [True, True, False],
          f"coils in one request, in their order: {out['coils_read_pattern']}")
    check(out["coils_off"] == 0 and out["coils_read_off"] == [False] * 3,
          f"coils off: code {out['coils_off']}, read {out['coils_read_off']}")
    check([state[n] for n in COILS] == [False] * 3, "coils in the state file")
    check(out["end_of_tape"] == state["TapeAtEnd"], "the tape's end")
    for i, name in enumerate(INPUTS):
        check(signed(out["inputs"][i]) == round(state[name] * 100),
              f"input {name}: {out['inputs'][i]} against {state[name]}")
        check(abs(out["input_floats"][i] - state[name]) <= 1e-5 * max(1, abs(state[name])),
              f"input float {name}")
    check(out["inputs"][10] == state["TapePosition"], "tape position")
    check(out["input_floats"][10] == state["TapePosition"], "tape position float")
    for what, code in out["exceptions"].items():
        check(code == int(what[:2]), f"exception {what}: got {code}")
    check(answers_read(out["ninth"], 1, 4, 1), f"the ninth client is answered: {out['ninth']!r}")
    check(out["silent longest"] == b"",
          f"the client silent longest gave its slot: {out['silent longest']!r}")
    check(out["reads_beside_silent_s"] < 20, "reads beside silent clients")
    mb_rc, mb_out = out["mbpoll"]
    check(mb_rc == 0 and f"[1]: \t{out['inputs_after_mbpoll'][0]}" in mb_out,
          f"mbpoll reads the level: {mb_out!r}")
    mb_rc, mb_out = out["mbpoll float"]
    check(mb_rc == 0 and f"[101]: \t{HOLDING[0][3]}" in mb_out,
          f"mbpoll -B reads the setpoint's float pair: {mb_out!r}")
    modal = out["modal"]
    check(modal["write register"] == 6 and modal["write coils"] == 6, f"busy while modal {modal}")
    check(modal["read"] == 0 and modal["setpoint"] == round(HOLDING[0][3] * 100), "reads while modal")
    with open(os.path.join(d, "modal.json")) as f:
        check(json.load(f)["Setpoint"] == HOLDING[0][3], "nothing written while modal")

    # The screen: what a fresh drawing of the same values shows.
    fresh = "".join(f"set {n} {str(v).lower() if isinstance(v, bool) else v}\n"
                    for n, v in state.items()
                    if n in [h[0] for h in HOLDING] + COILS +
                    ["TankLevel", "GaugeOutput", "ValvePosition", "ControllerOutput",
                     "IntegralSum", "PreviousError", "DerivativeSum", "TapePosition"])
    # The control error is worked out in AUTO only: the moment in AUTO again.
    auto = (f"set GaugeOutput {state['GaugeOutput']}\n"
            f"set Setpoint {state['ControlError'] + state['GaugeOutput']}\n"
            "set AutoMode true\nwait 3\nset AutoMode false\n")
    script = (TO_PROCESS + auto + fresh + menu(GRAPH) + menu(GRAPH) + menu(CONTROLLER) +
              menu(STATUS) + "wait 2\nshot fresh.png\n")
    with open(os.path.join(d, "fresh.kzs"), "w") as f:
        f.write(script)
    shutil.rmtree(os.path.join(d, "NOBODY"), ignore_errors=True)
    subprocess.run([binary, "--headless", "--script", "fresh.kzs"], cwd=d, check=True,
                   capture_output=True)
    with open(os.path.join(d, "live.png"), "rb") as a, open(os.path.join(d, "fresh.png"), "rb") as b:
        check(a.read() == b.read(), f"the screen shows the written values ({d})")
    if not FAILURES:
        shutil.rmtree(d, ignore_errors=True)


def tcp_timers(port):
    """The kernel's timer of each established connection whose local port is
    port: 2 is keepalive (proc(5), /proc/net/tcp)."""
    timers = []
    for name in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(name) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                local, state, timer = fields[1], fields[3], fields[5].split(":")[0]
                if int(local.split(":")[1], 16) == port and state == "01":
                    timers.append(int(timer, 16))
    return timers


def slowest(binary):
    """At 0.1 passes a second a pass waits ten seconds: requests are
    answered during it all the same."""
    port = free_port()
    d = tempfile.mkdtemp(prefix="korvidaz-modbus-slow-")
    with open(os.path.join(d, "s.kzs"), "w") as f:
        f.write("wait 100\n")  # ended below
    proc = subprocess.Popen([binary, "--headless", "--script", "s.kzs", "--modbus",
                             f"127.0.0.1:{port}", "--pass-rate", "0.1"], cwd=d,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        connect(port).close()
        with socket.create_connection(("127.0.0.1", port)) as sock:
            answered = sum(answers_read(exchange(sock, read_request(i, 4, 10, 1)), i, 4, 1)
                           for i in range(20))
        check(answered == 20, f"requests answered within a pass of 10 s: {answered} of 20")
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(d, ignore_errors=True)


def links(binary):
    """What keeps the slots free and the answers right at the edges: a fast
    pace, a short idle limit; the slowest pace."""
    slowest(binary)
    port = free_port()
    d = tempfile.mkdtemp(prefix="korvidaz-modbus-links-")
    with open(os.path.join(d, "s.kzs"), "w") as f:
        f.write("wait 600000\n")  # ended below
    proc = subprocess.Popen([binary, "--headless", "--script", "s.kzs", "--modbus",
                             f"127.0.0.1:{port}", "--pass-rate", "1000", "--modbus-idle", "1"],
                            cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        connect(port).close()
        first = socket.create_connection(("127.0.0.1", port))
        check(answers_read(exchange(first, read_request(1, 4, 10, 1)), 1, 4, 1),
              "a read at 1000 passes a second")
        time.sleep(0.1)
        check(tcp_timers(port) == [2], f"keepalive on the client's connection: {tcp_timers(port)}")

        # A silent client is closed after the idle limit, a talking one kept.
        silent = socket.create_connection(("127.0.0.1", port))
        end = time.monotonic() + 2.5
        while time.monotonic() < end:
            answer = exchange(first, read_request(2, 4, 10, 1))
            time.sleep(0.1)
        check(answers_read(answer, 2, 4, 1), f"a talking client stays: {answer!r}")
        check(receive_reply(silent, 3) == b"", "the silent client is closed after a second")
        first.close()
        silent.close()

        # Function bytes: below 0x80 an exception with the top bit set;
        # from 0x80 no answer, the client dropped. A read of nothing: 03.
        cases = [(0x41, exception_reply(3, 0xC1, 1)), (0x00, exception_reply(3, 0x80, 1)),
                 (0x80, b""), (0x83, b""), (0xFF, b"")]
        for function, expected in cases:
            with socket.create_connection(("127.0.0.1", port)) as sock:
                got = exchange(sock, read_request(3, function, 0, 1))
                check(got == expected, f"function {function:#04x}: {got!r}")
        for function in (1, 2, 3, 4):
            with socket.create_connection(("127.0.0.1", port)) as sock:
                got = exchange(sock, read_request(4, function, 0, 0))
                check(got == exception_reply(4, function | 0x80, 3),
                      f"function {function} of quantity 0: {got!r}")

        # One-shot clients: a request and the end of sending at once.
        answered = 0
        for i in range(50):
            with socket.create_connection(("127.0.0.1", port)) as sock:
                sock.sendall(read_request(i, 4, 10, 1))
                sock.shutdown(socket.SHUT_WR)
                answered += answers_read(receive_reply(sock), i, 4, 1)
        check(answered == 50, f"one-shot requests answered: {answered} of 50")
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(d, ignore_errors=True)


def start_window(binary, port, rate):
    """The program in its window, clicked past the title and the project
    selection with xdotool; returns the process and its directory."""
    d = tempfile.mkdtemp(prefix="korvidaz-modbus-window-")
    proc = subprocess.Popen([binary, "--scale", "1", "--pass-rate", str(rate), "--modbus",
                             f"127.0.0.1:{port}"], cwd=d, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    wid = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--pid", str(proc.pid),
                          "--name", "^KORVIDA-Z$"], capture_output=True, text=True).stdout.split()
    if not wid:
        proc.kill()
        raise RuntimeError("no window")
    w = wid[0]

    def click(x, y):
        subprocess.run(["xdotool", "mousemove", "--window", w, str(x), str(y), "click", "1"])
        time.sleep(0.6)
    client = connect(port)
    time.sleep(3)  # the title's animation
    # On a loaded machine the animation can outlast the sleep and take the
    # first click: the clicks again, each of which the later screens ignore,
    # until the main loop takes writes.
    for attempt in range(6):
        click(320, 300)
        subprocess.run(["xdotool", "key", "--window", w, "Return"])
        time.sleep(0.6)
        click(289, 259)
        try:
            wait_for_writes(client, deadline=10.0)
            break
        except RuntimeError:
            if attempt == 5:
                proc.kill()
                raise
    return proc, d, client


def tape(client):
    return client.read_input_registers(10, 1).registers[0]


def _client(port, requests, stop, done, k):
    c = connect(port)
    for i in range(requests):
        if stop.is_set():
            break
        r = c.write_register(0, 5500) if i % 10 == 9 else c.read_input_registers(0, 11)
        if code_of(r) == 0 and not r.isError():
            done[k] += 1
    c.close()


def load(port, clients, requests, stop=None):
    """clients processes (each its own interpreter, so that they run side by
    side) of requests each: reads of every input register with a write of the
    setpoint every tenth. Returns them and their counts of answers."""
    done = multiprocessing.Array("i", clients)
    stop = stop or multiprocessing.Event()
    return [multiprocessing.Process(target=_client, args=(port, requests, stop, done, k))
            for k in range(clients)], done


def pass_rate_during(port, client, threads):
    """Passes per second while the threads run, from the tape: recording
    with the default sampling, one sample every second pass. The client
    stands aside meanwhile, so that the threads may be eight."""
    client.write_coil(2, True)
    t0, p0 = time.monotonic(), tape(client)
    client.close()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    client = connect(port)
    t1, p1 = time.monotonic(), tape(client)
    client.write_coil(2, False)
    return 2 * (p1 - p0) / (t1 - t0), t1 - t0, client


def loaded_pass_rate(port, c, rate):
    """Eight clients of a thousand requests each: every one answered while
    the loop keeps its pace. Returns the client pass_rate_during left."""
    threads, done = load(port, 8, 1000)
    measured, seconds, c = pass_rate_during(port, c, threads)
    total = sum(done)
    print(f"{rate} passes/s, 8 clients: {total} answers in {seconds:.1f} s, "
          f"{total / seconds:.0f}/s; pass rate {measured:.1f}", flush=True)
    check(total == 8000, f"every request answered at {rate} passes/s: {total}")
    # Loose here (a shared machine under load); the benchmark states it exactly.
    check(measured > 0.3 * rate, f"the pass rate {rate} holds under load: {measured:.1f}")
    return c


def under_load(binary, rate):
    """Eight clients of a thousand requests each at a pass rate: every one
    answered, while the loop keeps its pace."""
    port = free_port()
    proc, d, c = start_window(binary, port, rate)
    try:
        c = loaded_pass_rate(port, c, rate)
    finally:
        c.close()
        proc.kill()
        proc.wait()
        shutil.rmtree(d, ignore_errors=True)


def window(binary):
    # Faster than a millisecond a pass the wait is shorter than a poll's
    # whole milliseconds.
    for rate in (400, 1000):
        under_load(binary, rate)
    rate = 100
    port = free_port()
    proc, d, c = start_window(binary, port, rate)
    try:
        # A PI controller in Python, in manual, every 100 ms, with a client
        # beside it that connects and sends nothing.
        silent = socket.create_connection(("127.0.0.1", port))
        setpoint = 55.0
        c.write_coils(0, [True, False])  # RUN, manual
        c.write_register(0, round(setpoint * 100))
        integral, settled, level = 0.0, 0, 0.0
        end = time.monotonic() + 90
        while time.monotonic() < end and settled < 30:
            level = signed(c.read_input_registers(1, 1).registers[0]) / 100  # the gauge
            error = setpoint - level
            integral = min(max(integral + 0.3 * error * 0.1, 0.0), 100.0)
            out = min(max(1.5 * error + integral, 0.0), 100.0)
            check(code_of(c.write_register(1, round(out * 100))) == 0, "OUT written in manual")
            settled = settled + 1 if abs(error) < 0.5 else 0
            time.sleep(0.1)
        check(settled >= 30, f"the PI controller holds the level at {setpoint}: {level}")
        silent.close()

        # Eight clients of a thousand requests each while the loop keeps its
        # pass rate.
        c = loaded_pass_rate(port, c, rate)
    finally:
        c.close()
        proc.kill()
        proc.wait()
        shutil.rmtree(d, ignore_errors=True)


class LoadRun:
    """korvidaz_modbus_load's eight libmodbus clients as one thread-like run
    (start, join) for pass_rate_during; its figures once joined."""

    def __init__(self, tool, port, clients, seconds):
        self.args = [tool, "load", str(port), str(clients), str(seconds)]
        self.figures = {}

    def start(self):
        self.proc = subprocess.Popen(self.args, stdout=subprocess.PIPE, text=True)

    def join(self):
        words = self.proc.communicate(timeout=120)[0].split()
        self.figures = {words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def bench(binary):
    """Requests per second and the round trip's p99 that eight libmodbus
    clients get from the window's link at three pass rates, beside a bare
    libmodbus server of the same register block on this machine (the floor)
    in the same run, and the pass rate the loop keeps under that load."""
    tool = os.path.join(os.path.dirname(binary), "korvidaz_modbus_load")
    clients, seconds = 8, 4  # 1000 passes/s fills the tape in 6 s
    port = free_port()
    bare = subprocess.Popen([tool, "serve", str(port)])
    try:
        connect(port).close()
        floor = LoadRun(tool, port, clients, seconds)
        floor.start()
        floor.join()
    finally:
        bare.kill()
        bare.wait()
    rows = [("bare libmodbus server", "", "", floor.figures)]
    for rate in (100 / 3, 400, 1000):
        port = free_port()
        proc, d, c = start_window(binary, port, rate)
        try:
            run = LoadRun(tool, port, clients, seconds)
            loaded, _, c = pass_rate_during(port, c, [run])
            rows.append((f"korvidaz window at {rate:.1f}/s", f"{rate:.1f}", f"{loaded:.1f}",
                         run.figures))
        finally:
            c.close()
            proc.kill()
            proc.wait()
            shutil.rmtree(d, ignore_errors=True)
    print(f"Modbus TCP, {clients} libmodbus clients back to back for {seconds} s each "
          "(reads of 11 input registers, every tenth a write):", flush=True)
    print(f"{'server':32} {'passes/s set':>12} {'under load':>10} {'requests/s':>10} "
          f"{'of bare':>7} {'p50 ms':>7} {'p99 ms':>7} {'errors':>6}")
    base = floor.figures.get("per_second", 0) or 1
    for name, rate, loaded, f in rows:
        print(f"{name:32} {rate:>12} {loaded:>10} {f.get('per_second', 0):>10.0f} "
              f"{f.get('per_second', 0) / base:>7.2f} {f.get('p50_ms', 0):>7.3f} "
              f"{f.get('p99_ms', 0):>7.3f} {f.get('errors', 0):>6.0f}", flush=True)


if __name__ == "__main__":
    mode, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    if mode == "window" or mode == "bench":
        if not (shutil.which("xdotool") and os.environ.get("DISPLAY")):
            print("skipped: no display or no xdotool")
            sys.exit(0)
    {"headless": headless, "links": links, "window": window, "bench": bench}[mode](binary)
    sys.exit(1 if FAILURES else 0)

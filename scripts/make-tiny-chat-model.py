#!/usr/bin/python3
"""Writes a tiny GGUF chat model for tests and benchmarks: a two-layer llama with a byte-level
BPE vocabulary trained on a given text, the ChatML control tokens and a ChatML chat template.

By default the weights are random, so the answers are arbitrary but fixed for a seed. With
--reply the model is scripted instead: after the newline that opens the assistant's turn it
writes the given pieces in order (one token each) and then ends its turn, or, with --loop,
repeats the last piece for ever; with --silent it ends its turn at once. Small random layers
keep the KV memory in play either way.

Needs numpy and PyYAML (Debian: python3-numpy, python3-yaml) and llama.cpp's gguf-py, whose
folder --gguf-py names.
"""

import argparse
import collections
import re
import sys

CONTROL_TOKENS = ["<|endoftext|>", "<|im_start|>", "<|im_end|>"]
CHAT_TEMPLATE = (
    "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\n' + message['content'] + '<|im_end|>' + '\n'}}"
    "{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\n' }}{% endif %}"
)
# Close to the pre-tokenizer llama.cpp applies for "qwen2"; merges never cross these pieces.
PRE_TOKENIZER = re.compile(
    r"(?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\w]?[^\W\d_]+|\d| ?[^\s\w]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+"
)

N_EMBD, N_HEAD, N_HEAD_KV, N_FF, N_LAYER = 64, 4, 2, 128, 2


def byte_alphabet():
    """The byte-to-character map of byte-level BPE: printable bytes stand for themselves."""
    printable = list(range(ord("!"), ord("~") + 1)) + list(range(0xA1, 0xAD)) + list(range(0xAE, 0x100))
    mapping, extra = {}, 0
    for b in range(256):
        if b in printable:
            mapping[b] = chr(b)
        else:
            mapping[b] = chr(256 + extra)
            extra += 1
    return mapping


def encode(text, alphabet):
    return "".join(alphabet[b] for b in text.encode("utf-8"))


def train_merges(corpus, alphabet, max_merges):
    for token in CONTROL_TOKENS:
        corpus = corpus.replace(token, "\n")
    words = collections.Counter(tuple(encode(w, alphabet)) for w in PRE_TOKENIZER.findall(corpus))
    merges = []
    while len(merges) < max_merges:
        pairs = collections.Counter()
        for word, count in words.items():
            for pair in zip(word, word[1:]):
                pairs[pair] += count
        if not pairs:
            break
        best, _ = max(pairs.items(), key=lambda item: (item[1], item[0]))
        merges.append(best)
        merged = collections.Counter()
        for word, n in words.items():
            out, i = [], 0
            while i < len(word):
                if i + 1 < len(word) and (word[i], word[i + 1]) == best:
                    out.append(word[i] + word[i + 1])
                    i += 2
                else:
                    out.append(word[i])
                    i += 1
            merged[tuple(out)] += n
        words = merged
    return merges


def vocabulary(merges, alphabet, reply):
    tokens = [alphabet[b] for b in range(256)]
    for left, right in merges:
        if left + right not in tokens:
            tokens.append(left + right)
    reply_ids = []
    for piece in reply:
        encoded = encode(piece, alphabet)
        if encoded not in tokens:
            tokens.append(encoded)
        reply_ids.append(tokens.index(encoded))
    types = [1] * len(tokens) + [3] * len(CONTROL_TOKENS)
    return tokens + CONTROL_TOKENS, types, reply_ids


def weights(np, n_vocab, scripted, seed):
    rng = np.random.default_rng(seed)
    head_dim = N_EMBD // N_HEAD
    scale = 0.02 if scripted else 0.3

    def random(*shape, s=scale):
        return (rng.standard_normal(shape) * s).astype(np.float32)

    tensors = {
        "token_embd.weight": random(n_vocab, N_EMBD, s=0.02 if scripted else 1.0),
        "output_norm.weight": np.ones(N_EMBD, dtype=np.float32),
        "output.weight": random(n_vocab, N_EMBD, s=0.02 if scripted else 0.5),
    }
    for i in range(N_LAYER):
        tensors.update({
            f"blk.{i}.attn_norm.weight": np.ones(N_EMBD, dtype=np.float32),
            f"blk.{i}.attn_q.weight": random(N_HEAD * head_dim, N_EMBD),
            f"blk.{i}.attn_k.weight": random(N_HEAD_KV * head_dim, N_EMBD),
            f"blk.{i}.attn_v.weight": random(N_HEAD_KV * head_dim, N_EMBD),
            f"blk.{i}.attn_output.weight": random(N_EMBD, N_HEAD * head_dim),
            f"blk.{i}.ffn_norm.weight": np.ones(N_EMBD, dtype=np.float32),
            f"blk.{i}.ffn_gate.weight": random(N_FF, N_EMBD),
            f"blk.{i}.ffn_up.weight": random(N_FF, N_EMBD),
            f"blk.{i}.ffn_down.weight": random(N_EMBD, N_FF),
        })
    return tensors


def script_replies(tensors, chain):
    """Makes token chain[k + 1] the sure prediction after chain[k]: each chain token's embedding
    points along a dimension of its own, and the output layer maps that dimension to the next."""
    if len(chain) > N_EMBD - 1:
        sys.exit("make-tiny-chat-model: the reply has too many pieces")
    embedding, output = tensors["token_embd.weight"], tensors["output.weight"]
    for slot, (token, following) in enumerate(zip(chain, chain[1:]), start=1):
        embedding[token, slot] += 4.0
        output[following, slot] += 10.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--gguf-py", required=True, help="llama.cpp's gguf-py folder")
    parser.add_argument("--corpus", required=True, help="UTF-8 text the tokenizer is trained on")
    parser.add_argument("--out", required=True)
    parser.add_argument("--reply", action="append", default=[], help="a piece of the scripted answer")
    parser.add_argument("--loop", action="store_true", help="repeat the last reply piece instead of ending")
    parser.add_argument("--silent", action="store_true", help="end the assistant's turn at once")
    parser.add_argument("--merges", type=int, default=4000)
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()

    sys.path.insert(0, args.gguf_py)
    import numpy as np
    import gguf

    with open(args.corpus, encoding="utf-8") as corpus:
        text = corpus.read()
    alphabet = byte_alphabet()
    merges = train_merges(text, alphabet, args.merges)
    tokens, types, reply_ids = vocabulary(merges, alphabet, args.reply)
    im_end, end_of_text = tokens.index("<|im_end|>"), tokens.index("<|endoftext|>")
    scripted = bool(args.reply) or args.silent
    tensors = weights(np, len(tokens), scripted, args.seed)
    if scripted:
        newline = tokens.index(alphabet[ord("\n")])
        ending = [reply_ids[-1]] if args.loop and reply_ids else [im_end]
        script_replies(tensors, [newline] + reply_ids + ending)

    writer = gguf.GGUFWriter(args.out, "llama")
    writer.add_name("tiny chat")
    writer.add_context_length(4096)
    writer.add_embedding_length(N_EMBD)
    writer.add_block_count(N_LAYER)
    writer.add_feed_forward_length(N_FF)
    writer.add_head_count(N_HEAD)
    writer.add_head_count_kv(N_HEAD_KV)
    writer.add_rope_dimension_count(N_EMBD // N_HEAD)
    writer.add_rope_freq_base(10000.0)
    writer.add_layer_norm_rms_eps(1e-6)
    writer.add_file_type(gguf.LlamaFileType.ALL_F32)
    writer.add_tokenizer_model("gpt2")
    writer.add_tokenizer_pre("qwen2")
    writer.add_token_list(tokens)
    writer.add_token_types(types)
    writer.add_token_merges([f"{left} {right}" for left, right in merges])
    writer.add_eos_token_id(im_end)
    writer.add_eot_token_id(im_end)
    writer.add_pad_token_id(end_of_text)
    writer.add_add_bos_token(False)
    writer.add_chat_template(CHAT_TEMPLATE)
    for name, tensor in tensors.items():
        writer.add_tensor(name, tensor)
    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()


if __name__ == "__main__":
    main()

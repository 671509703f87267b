#!/usr/bin/env python3
"""Writes the fuzzer's seeds into fuzz/corpus: the real description in compact form and
mutations of it that aim at the reader's edges (huge numbers, deep nesting, long lists,
scaling), some followed by a NUL byte and the bytes that choose the settings made at run time.
Run it again after the description changes: python3 fuzz/make_seeds.py
The inputs of the fuzzer's past findings (finding-*.json) are kept beside them as they were
found, each a regression seed of the fault it showed; this leaves them alone."""
import copy, json, os, random

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, '..', 'resources', 'tform1.json'), encoding='utf-8') as f:
    form = json.load(f)
out = os.path.join(here, 'corpus')
os.makedirs(out, exist_ok=True)


def write(name, doc, settings=b''):
    text = json.dumps(doc, ensure_ascii=False, separators=(',', ':')).encode('utf-8')
    with open(os.path.join(out, name + ('.bin' if settings else '.json')), 'wb') as f:
        f.write(text + (b'\0' + settings if settings else b''))


def find(doc, name):
    if doc.get('name') == name:
        return doc
    for child in doc.get('children', []):
        hit = find(child, name)
        if hit:
            return hit
    return None


write('compact', form)

d = copy.deepcopy(form)
for name, props in {'Form1': {'Width': 1000000000, 'Height': 2147483647},
                    'PageControl1': {'Left': 2147483647, 'Width': 2147483647},
                    'Label1': {'Left': -2147483648, 'Width': -2147483648},
                    'TrackBar': {'Min': -2147483648, 'Max': 2147483647, 'Position': 2147483647, 'Frequency': 0},
                    'UpDown1': {'Min': 2147483647, 'Max': -2147483648, 'Increment': 2147483647},
                    'RadioGroup1': {'Height': -2147483648}}.items():
    find(d, name)['properties'].update(props)
find(d, 'Label2')['properties']['Font']['Height'] = -2147483648
find(d, 'Label7')['properties']['Font']['Height'] = 2147483647
find(d, 'StatusBar1')['properties']['Panels'] = [{'Width': 2147483647}, {'Width': 2147483647}, {'Width': -2147483648},
                                                {'Width': 50}]
write('huge-numbers', d)

# A range far wider than the slider's pixels, a tick at every position.
d = copy.deepcopy(form)
find(d, 'TrackBar')['properties'].update({'Max': 5000000, 'Frequency': 1})
write('fine-ticks', d)

d = copy.deepcopy(form)
d['properties'].update({'PixelsPerInch': 1, 'TextHeight': 2147483647})
write('scaling-extremes', d)

d = copy.deepcopy(form)
box = find(d, 'GroupBox1')
inner = box
for i in range(200):
    nested = {'class': 'TGroupBox', 'name': 'Nested%d' % i, 'properties': {'Left': 1, 'Top': 1, 'Width': 10, 'Height': 10}}
    inner.setdefault('children', []).append(nested)
    inner = nested
write('deep-nesting', d)

d = copy.deepcopy(form)
tree = find(d, 'TreeView1')['properties']
node = tree['Items'][0]
for i in range(300):
    child = {'Text': 'n%d' % i, 'ImageIndex': i % 12 - 1}
    node.setdefault('Items', []).append(child)
    node = child
write('deep-tree', d)

d = copy.deepcopy(form)
find(d, 'ComboBox1')['properties']['Items'] = ['x%d' % i for i in range(3000)]
find(d, 'StatusBar1')['properties']['Panels'] = [{'Width': 1}] * 2000
find(d, 'Memo1')['properties']['Lines'] = [''] * 3000
write('long-lists', d)

d = copy.deepcopy(form)
find(d, 'UpDown1')['properties']['Associate'] = 'Edit9'
find(d, 'PageControl1')['properties']['ActivePage'] = 'Memo1'
write('bad-references', d)

write('root-only', {'class': 'TForm1', 'name': 'Form1', 'properties': {'Caption': 'Form1'}})

# The real description with settings made at run time, chosen by fixed random bytes.
choices = random.Random(26)
for i in range(3):
    write('run-time-%d' % (i + 1), form, bytes(choices.randrange(256) for _ in range(96)))
